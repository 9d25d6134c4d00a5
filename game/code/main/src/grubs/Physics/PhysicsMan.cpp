/*
 * Runs the fixed-step physics of a single manager: it owns the avatar, link and interaction tables
 * and moves every active body once a step. LogicalUpdate calls PrepareStep, which fills the active
 * list, the broadphase and the candidate ranges, and then Step, which turns impulses into
 * velocities, resolves contacts and commits positions. Initialise must come first, as it fills the
 * shape-pair table and installs the hooks. A trial runs the same steps between BeginSimulation and
 * EndSimulation, working on the live tables and putting them back from backups afterwards. The
 * plain block m_Pd is what is saved, loaded and hashed.
 */
#include "grubs/Physics/PhysicsMan.h"

#include <cmath>
#include <cstring>

#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/PhysicsDropCheck.h"
#include "grubs/Physics/PhysicsIds.h"
#include "grubs/Physics/PhysicsLandscapeHooks.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/crc.h"
#include "grubs/framework/StaticToken.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(PhysicsMan, BaseManager, XEntityClass, &CLSID_PhysicsMan, &g_GameUnit)

PhysicsMan* PhysicsMan::c_pTheInstance = nullptr;

namespace
{
PhysicsAIHooks g_DefaultAIHooks;
PhysicsAIHooks* g_pAIHooks = nullptr;

constexpr float kTwoPi = 6.28318530717958647692f;

// Float to integer for the broadphase: clamped first, so a wild value
// never reaches an undefined conversion.
int32_t ClampTrunc(float f)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, also leaves
    // here with the lower bound instead of reaching the cast.
    if (!(f > -1.0e9f))
        return -1000000000;
    if (!(f < 1.0e9f))
        return 1000000000;
    // The cast drops the fraction towards zero, so 3.9 gives 3 and -3.9 gives -3. The margin added
    // to each box is wider than the unit this can lose.
    return static_cast<int32_t>(f);
}
} // namespace

// The pointer is kept as given and not owned, so the hooks must outlive their use here. Null
// brings the defaults back.
void PhysicsMan::SetAIHooks(PhysicsAIHooks* pHooks)
{
    g_pAIHooks = pHooks;
}

// Gives a usable object in every case, so callers such as AppendInteraction need no null test.
PhysicsAIHooks& PhysicsMan::GetAIHooks()
{
    return g_pAIHooks ? *g_pAIHooks : g_DefaultAIHooks;
}

// Asks the task manager's hooks and not m_bSimulationRunning, so it works without a physics
// manager. With no task manager, or one without hooks, the answer is false.
bool PhysicsMan::IsPredicting()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    return pHooks && pHooks->IsSimulatingShot();
}

// Brings every table to a known empty state before any avatar exists. Since HashState and the CRC
// in SaveData read m_Pd as raw bytes, leftover padding would make equal worlds look different.
PhysicsMan::PhysicsMan()
    : m_pStore(new Store)
{
    // Every byte of the working tables is set, padding included.
    std::memset(static_cast<void*>(&m_Pd), 0, sizeof(m_Pd));
    std::memset(static_cast<void*>(m_aOverlaps), 0, sizeof(m_aOverlaps));
    std::memset(m_pStore->m_anQuery, 0, sizeof(m_pStore->m_anQuery));
    std::memset(m_pStore->m_abCreatedInSim, 0, sizeof(m_pStore->m_abCreatedInSim));
    BuildDiscTable();
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        ResetAvatar(static_cast<AvatarIndex_t>(i));
        m_Pd.m_pAvatarArray[i].m_uIdent = static_cast<AvatarIndex_t>(i);
    }
    for (PhysicsLink& l : m_Pd.m_aLinks)
    {
        // A zeroed link would name avatar 0 at both ends, so unused links carry the invalid index
        // instead.
        l.m_uA = kPAI_Invalid;
        l.m_uB = kPAI_Invalid;
    }
    std::memset(static_cast<void*>(m_aContacts), 0, sizeof(m_aContacts));
    std::memset(static_cast<void*>(m_aInteractions), 0, sizeof(m_aInteractions));
    // Zeroed handles would read as owners of slot 0: make them empty.
    for (PhysicsContact& c : m_aContacts)
        c.m_A = c.m_B = AvatarHandle();
    for (PhysicsInteraction& i : m_aInteractions)
        i.m_A = i.m_B = AvatarHandle();
    std::memset(static_cast<void*>(m_aBackupAvatars), 0, sizeof(m_aBackupAvatars));
    std::memset(static_cast<void*>(m_aBackupWork), 0, sizeof(m_aBackupWork));
    std::memset(static_cast<void*>(m_pStore->m_aBackupLinks), 0, sizeof(m_pStore->m_aBackupLinks));
    m_pStore->m_nBackupLinkCount = 0;
    // Bytes of 0xFF make each 32-bit slot -1, the value that LinkSlotAdd and LinkSlotRemove take
    // for an empty slot.
    std::memset(m_pStore->m_anBackupLinkSlots, 0xFF, sizeof(m_pStore->m_anBackupLinkSlots));
    std::memset(m_apActive, 0, sizeof(m_apActive));
    std::memset(m_auActiveIdents, 0, sizeof(m_auActiveIdents));
    std::memset(static_cast<void*>(m_vCachedImpulse), 0, sizeof(m_vCachedImpulse));
    std::memset(m_afCachedAngular, 0, sizeof(m_afCachedAngular));
    std::memset(static_cast<void*>(m_avCarriedVel), 0, sizeof(m_avCarriedVel));
    std::memset(m_afCarriedSpin, 0, sizeof(m_afCarriedSpin));
    std::memset(m_apDescriptors, 0, sizeof(m_apDescriptors));
    std::memset(m_apLoaded, 0, sizeof(m_apLoaded));
    std::memset(m_apEntities, 0, sizeof(m_apEntities));
    std::memset(static_cast<void*>(m_aSummary), 0, sizeof(m_aSummary));
    // One manager at a time: the destructor takes down the shared hooks only for the instance
    // registered here.
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
    // Every pair gets a real function from the start, so a lookup in the table never meets a null
    // pointer. Initialise puts in the true tests.
    for (auto& row : m_aPairTests)
        for (auto& t : row)
            t = &PhysicsMan::TestNone;
    std::memset(m_aPairSwapped, 0, sizeof(m_aPairSwapped));
}

namespace
{
// The payload drop check's world, installed while a manager runs; with it
// the landscape service's physics hooks.
PhysicsDropCheckWorld g_DropCheckWorld;

// Takes the drop check's world away only while it is still this one, so a world set by someone
// else stays in place. Called from both Shutdown and the destructor, so it has to bear being run
// twice.
void UninstallSeams()
{
    if (DropChecker::GetWorld() == &g_DropCheckWorld)
        DropChecker::SetWorld(nullptr);
    g_DropCheckWorld.Release();
    PhysicsLandscape_RemoveHooks();
}
} // namespace

// The hooks go first, while the tables they read still exist. The two built-in avatars are then
// destroyed while the instance pointer is still set, and the backup store is freed last.
PhysicsMan::~PhysicsMan()
{
    if (c_pTheInstance == this)
        UninstallSeams();
    m_LandscapeAvatar.Destroy();
    m_RayAvatar.Destroy();
    FreeDescriptors();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    delete m_pStore;
}

// Returns a slot and its work record to the defaults of a fresh avatar. The slot's key is left
// alone, because only DestroyAvatar moves it on. Flags and shape are the caller's job afterwards.
void PhysicsMan::ResetAvatar(AvatarIndex_t i)
{
    m_Pd.m_pAvatarArray[i].Reset();
    m_Pd.m_pAvatarArray[i].m_uIdent = i;
    PhysicsWork& w = m_Pd.m_aWork[i];
    std::memset(static_cast<void*>(&w), 0, sizeof(w));
    Postmaster_CopyDefaultCategories(w.m_auCategories);
    // A negative threshold keeps the avatar out of the water: WaterCoupling passes over it until a
    // threshold of zero or more is set.
    w.m_fWaterThreshold = -1.0f;
    w.m_fWaterDrag = 1.0f;
    w.m_uSourceStory = ~0u;
    w.m_uTargetStory = ~0u;
    // -1 stands for no owning entity; PrepareStep and GetEntity both read it that way.
    w.m_nEntity = -1;
    w.m_nSensor = 1;
    w.m_anIntersections[0] = -1;
    w.m_anIntersections[1] = -1;
    w.m_nInteractionHeadMirror = -1;
}

// Sets up everything a step relies on: sensors, keys, the two built-in avatars, the shape-pair
// table and, at the end, the hooks that let other services call in.
void PhysicsMan::Initialise()
{
    m_bSimulationRunning = 0;
    m_bCollisionsSuspended = 0;
    m_vMargin = {2.0f, 2.0f};
    m_bCanAppendInteractions = 0;

    // The postmaster's tables; the token table is opened only while empty.
    if (StaticToken::IsTableEmpty())
    {
        StaticToken::BeginWriting();
        Postmaster_RegisterSensors(Postmaster::GetInstance());
        StaticToken::EndWriting();
    }
    else
        Postmaster_RegisterSensors(Postmaster::GetInstance());

    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        // The key tells successive users of one slot apart. It starts at 1 and DestroyAvatar
        // raises it, so a handle made with key 1 no longer matches once the slot has been freed.
        m_Pd.m_auKeys[i] = 1;
        m_Pd.m_pAvatarArray[i].m_uIdent = static_cast<AvatarIndex_t>(i);
    }

    // The landscape avatar.
    m_LandscapeAvatar.Create(kAS_Landscape, -1);
    if (m_LandscapeAvatar.IsValid())
    {
        Postmaster::ClassifyAvatar("<Landscape>", m_LandscapeAvatar);
        m_LandscapeAvatar.Enable();
        m_LandscapeAvatar.SetFlags(kAF_Flag2);
        m_LandscapeAvatar.SetSensor("NullSensor");
        m_LandscapeAvatar.SetFriction(1.0f);
        PhysicsAvatar& a = m_LandscapeAvatar.GetAvatar();
        // Centre 500 with half extent 500 covers 0 to 1000 on both axes. With the margin of 2 the
        // broadphase box runs from -2 to 1002.
        a.m_vHalfExtents = {500.0f, 500.0f};
        a.m_vPos = {500.0f, 500.0f};
        a.m_vNewPos = a.m_vPos;
        // The position was written straight into the avatar, so the broadphase has to be told by
        // hand.
        RefreshBroadphase(m_LandscapeAvatar.GetIdent());
        a.m_fElasticity = 1.0f;
    }
    m_RayAvatar.Create(kAS_Ray, -1);
    if (m_RayAvatar.IsValid())
        m_RayAvatar.SetFlags(kAF_Flag2);

    // Live steps take the enabled avatars. BeginSimulation changes this mask to pick the trial's
    // bodies, and EndSimulation sets it back.
    m_uModeMask = kAF_Enabled;
    m_bStepEnabled = 1;
    m_bStepOnce = 1;
    m_Pd.m_nLinkCount = 0;

    // The shape-pair table.
    for (auto& row : m_aPairTests)
        for (auto& t : row)
            t = &PhysicsMan::TestNone;
    std::memset(m_aPairSwapped, 0, sizeof(m_aPairSwapped));
    // Each mixed pair is entered in both orders with the same routine. The flag marks the order in
    // which the two avatars must be exchanged before the call: TestRayCircle is plain for ray and
    // circle, and swapped for circle and ray.
    auto set = [this](uint32_t a, uint32_t b, PhysicsPairTest t, bool s) {
        m_aPairTests[a][b] = t;
        m_aPairSwapped[a][b] = s;
    };
    set(kAS_Circle, kAS_Circle, &PhysicsMan::TestCircleCircle, false);
    set(kAS_Circle, kAS_Box, &PhysicsMan::TestCircleBox, false);
    set(kAS_Circle, kAS_Ray, &PhysicsMan::TestRayCircle, true);
    set(kAS_Circle, kAS_Descriptor, &PhysicsMan::TestDescCircle, true);
    set(kAS_Circle, kAS_Landscape, &PhysicsMan::TestCircleLand, false);
    set(kAS_Box, kAS_Circle, &PhysicsMan::TestCircleBox, true);
    set(kAS_Box, kAS_Box, &PhysicsMan::TestBoxBox, false);
    set(kAS_Box, kAS_Ray, &PhysicsMan::TestRayBox, true);
    set(kAS_Box, kAS_Descriptor, &PhysicsMan::TestDescBox, true);
    set(kAS_Box, kAS_Landscape, &PhysicsMan::TestBoxLand, false);
    set(kAS_Ray, kAS_Circle, &PhysicsMan::TestRayCircle, false);
    set(kAS_Ray, kAS_Box, &PhysicsMan::TestRayBox, false);
    set(kAS_Ray, kAS_Descriptor, &PhysicsMan::TestRayDesc, false);
    set(kAS_Ray, kAS_Landscape, &PhysicsMan::TestRayLand, false);
    set(kAS_Descriptor, kAS_Circle, &PhysicsMan::TestDescCircle, false);
    set(kAS_Descriptor, kAS_Box, &PhysicsMan::TestDescBox, false);
    set(kAS_Descriptor, kAS_Ray, &PhysicsMan::TestRayDesc, true);
    set(kAS_Descriptor, kAS_Descriptor, &PhysicsMan::TestDescDesc, false);
    set(kAS_Descriptor, kAS_Landscape, &PhysicsMan::TestDescLand, false);
    set(kAS_Landscape, kAS_Circle, &PhysicsMan::TestCircleLand, true);
    set(kAS_Landscape, kAS_Box, &PhysicsMan::TestBoxLand, true);
    set(kAS_Landscape, kAS_Ray, &PhysicsMan::TestRayLand, true);
    set(kAS_Landscape, kAS_Descriptor, &PhysicsMan::TestDescLand, true);
    Postmaster_InstallShapeTestSelectors();
    // The hooks go in last, when the avatars and the pair table they lead to are ready.
    DropChecker::SetWorld(&g_DropCheckWorld);
    PhysicsLandscape_InstallHooks();
}

// Takes the manager out of service without destroying it. Slots filled from outside through
// SetDescriptorSlot are only emptied here, since those descriptors belong to someone else.
void PhysicsMan::Shutdown()
{
    UninstallSeams();
    FreeDescriptors();
    for (auto& p : m_apDescriptors)
        p = nullptr;
}

// Deletes the descriptors held in m_apLoaded, which are the ones the manager owns; m_apDescriptors
// merely points at them or at descriptors owned elsewhere.
void PhysicsMan::FreeDescriptors()
{
    for (uint32_t i = 0; i < DESCRIPTORS_MAX; ++i)
    {
        if (!m_apLoaded[i])
            continue;
        // The public slot is cleared only if it still shows the descriptor about to be deleted.
        // One set over it later stays.
        if (m_apDescriptors[i] == m_apLoaded[i])
            m_apDescriptors[i] = nullptr;
        delete m_apLoaded[i];
        m_apLoaded[i] = nullptr;
    }
}

// Steps when stepping is enabled or when a single step was asked for. PrepareStep must come
// directly before Step, which works on the active list and candidate ranges it builds.
int32_t PhysicsMan::LogicalUpdate(uint32_t)
{
    if (m_bStepEnabled || m_bStepOnce)
    {
        PrepareStep();
        Step();
    }
    // Cleared whether or not it was needed, so one request gives one step and does not linger
    // until stepping is disabled.
    m_bStepOnce = 0;
    return 33;
}

// Takes the lowest free slot, so the same order of creations and removals gives the same indices.
// When the table is full it reports and returns kPAI_Invalid, which callers have to test for.
AvatarIndex_t PhysicsMan::CreateAvatar(uint32_t eShape, int32_t nEntity)
{
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
        if (a.m_uFlags & kAF_InUse)
            continue;
        AvatarIndex_t u = static_cast<AvatarIndex_t>(i);
        // Only the first use of a slot within a trial is backed up. If the trial creates, destroys
        // and creates again in slot 7, the backup still holds slot 7 as it was before the trial.
        if (m_bSimulationRunning && !m_pStore->m_abCreatedInSim[i])
        {
            // The free slot as the trial found it, put back at its end.
            m_pStore->m_abCreatedInSim[i] = 1;
            m_pStore->m_aCreatedBackupAvatars[i] = a;
            m_pStore->m_aCreatedBackupWork[i] = m_Pd.m_aWork[i];
        }
        // The backup above must be taken before this, as the reset wipes the slot.
        ResetAvatar(u);
        a.m_uFlags = kAF_InUse;
        a.m_eShape = eShape;
        m_Pd.m_aWork[i].m_nEntity = nEntity;
        m_Broadphase.SetDirty();
        return u;
    }
    QOR_CHECK(false, "Failed to create Avatar: too many!");
    return kPAI_Invalid;
}

// Frees the slot for CreateAvatar and raises its key, so handles to the old avatar can be told
// from handles to the next one in the same place. The remaining contents stay until the slot is
// reset on reuse.
void PhysicsMan::DestroyAvatar(AvatarIndex_t uIdent)
{
    if (!QOR_CHECK(uIdent < AVATARS_MAX, "index < AVATARS_MAX"))
        return;
    if (!QOR_CHECK(m_Pd.m_pAvatarArray[uIdent].GetFlags() & kAF_InUse,
                   "m_Pd.m_pAvatarArray[index].GetFlags() & kAF_InUse"))
        return;
    m_Pd.m_pAvatarArray[uIdent].m_uFlags = 0;
    // A free slot is no longer visited by PrepareStep, so its box has to leave the broadphase now.
    m_Broadphase.Park(uIdent);
    ++m_Pd.m_auKeys[uIdent];
}

// Enters the box at the current position without looking ahead along the velocity. With x at 10, a
// half extent of 5 and a margin of 2, it spans 3 to 17.
void PhysicsMan::RefreshBroadphase(AvatarIndex_t i)
{
    const PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
    float hx = a.m_vHalfExtents.x + m_vMargin.x, hy = a.m_vHalfExtents.y + m_vMargin.y;
    m_Broadphase.Update(i, ClampTrunc(a.m_vPos.x - hx), ClampTrunc(a.m_vPos.x + hx), ClampTrunc(a.m_vPos.y - hy),
                        ClampTrunc(a.m_vPos.y + hy));
}

// Like RefreshBroadphase, but stretched over the coming movement, so that bodies met on the way
// become candidates too.
void PhysicsMan::SetSweptBox(AvatarIndex_t i)
{
    const PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
    float hx = a.m_vHalfExtents.x + m_vMargin.x, hy = a.m_vHalfExtents.y + m_vMargin.y;
    float x0 = a.m_vPos.x - hx, x1 = a.m_vPos.x + hx;
    float y0 = a.m_vPos.y - hy, y1 = a.m_vPos.y + hy;
    // Only the side the body moves towards is pushed out. The span 3 to 17 becomes 3 to 21 with a
    // velocity of 4, and -1 to 17 with -4.
    if (a.m_vVel.x > 0.0f)
        x1 += a.m_vVel.x;
    else
        x0 += a.m_vVel.x;
    if (a.m_vVel.y > 0.0f)
        y1 += a.m_vVel.y;
    else
        y0 += a.m_vVel.y;
    m_Broadphase.Update(i, ClampTrunc(x0), ClampTrunc(x1), ClampTrunc(y0), ClampTrunc(y1));
}

// Readies one avatar for the step: mass and moment of inertia come fresh from the work record, and
// drag is applied once to velocity and spin, before the broadphase box is built from them.
void PhysicsMan::BeginAvatarStep(PhysicsAvatar& a, PhysicsWork& w)
{
    a.m_fMass = w.m_fWorkMass;
    a.m_fMomentOfInertia = w.m_fWorkI;
    // A value of -1 fails the "greater than zero" tests in Step, and so keeps boxes from being
    // turned by angular impulses.
    QOR_CHECK(a.GetShape() != kAS_Box || a.m_fMomentOfInertia == -1.0f,
              "Boxes should have moment of inertai set to -1");
    a.m_vNewPos = a.m_vPos;
    a.m_vVel.x *= w.m_fDrag;
    a.m_vVel.y *= w.m_fDrag;
    a.m_fSpin *= w.m_fDrag;
    // One turn at most is taken off or added per step: an angle of 7.0 becomes about 0.717.
    if (a.m_fAngle > kTwoPi)
        a.m_fAngle -= kTwoPi;
    else if (a.m_fAngle < 0.0f)
        a.m_fAngle += kTwoPi;
}

// Limits a report to one per step for each bit, since the conditions tested here can fail for many
// bodies in the same step. PrepareStep clears the bits. Each caller needs a bit of its own; 1, 2
// and 4 are taken in these methods.
void PhysicsMan::ReportOnce(uint32_t uBit, bool bCondition, const char* pszText)
{
    if (!bCondition && !(m_uReported & uBit))
    {
        m_uReported |= uBit;
        QOR_CHECK_TEXT(false, pszText);
    }
}

// Drops the last step's active list and interactions, collects the bodies for this one, and works
// out which pairs need testing. Interactions not popped by now are lost.
void PhysicsMan::PrepareStep()
{
    m_Pd.m_nActiveCount = 0;
    m_nInteractionCount = 0;
    // Counts how often the pool was emptied. LoadData compares it with the count at the last save
    // to tell whether the pool can still belong to the image.
    ++m_uPoolFills;
    m_uReported = 0;
    for (uint32_t n = 1; n <= AVATARS_MAX; ++n)
    {
        // Slots are taken from 1 upwards, with slot 0 at the very end. The active list keeps this
        // order and the passes in Step follow it, so changing it changes results.
        AvatarIndex_t i = static_cast<AvatarIndex_t>(n == AVATARS_MAX ? 0 : n);
        PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
        if (!(a.m_uFlags & kAF_InUse))
            continue;
        PhysicsWork& w = m_Pd.m_aWork[i];
        a.m_nInteractionHead = -1;
        w.m_nInteractionHeadMirror = -1;
        if (a.m_uFlags & m_uModeMask)
        {
            BeginAvatarStep(a, w);
            int32_t k = m_Pd.m_nActiveCount++;
            m_apActive[k] = &a;
            m_auActiveIdents[k] = i;
            SetSweptBox(i);
        }
        else if (!(a.m_uFlags & (kAF_Enabled | kAF_Update_Sim)))
            m_Broadphase.Park(i);
    }

    // A trial updates only the entities whose avatars take part; a live step updates every
    // registered entity, including those whose avatars are not active.
    if (m_uModeMask == kAF_Update_Sim)
    {
        for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
        {
            int32_t e = m_Pd.m_aWork[m_auActiveIdents[k]].m_nEntity;
            if (PhysicalEntity* p = e >= 0 && uint32_t(e) < m_NumEntities ? m_apEntities[e] : nullptr)
                p->UpdateAvatarInfo();
        }
    }
    else
    {
        for (uint32_t e = 0; e < m_NumEntities; ++e)
            if (m_apEntities[e])
                m_apEntities[e]->UpdateAvatarInfo();
    }

    // The overlaps need all swept boxes in place, and the candidates need the overlaps, so neither
    // can move into the loop above.
    m_Broadphase.FindOverlaps();
    // Both kinds of check share one array: collisions grow up from 0, intersections grow down from
    // the end. The space is full when the two indices meet.
    m_nNextCollisionCheck = 0;
    m_nNextIntersectionCheck = static_cast<int32_t>(CANDIDATES_MAX);
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
        BuildCandidates(m_auActiveIdents[k]);
}

// Turns one avatar's broadphase overlaps into the checks it has to make. The masks decide whether
// a pair counts, and the postmaster supplies the handler. With bOneSided, the other avatar's mask
// and handler are not consulted.
void PhysicsMan::BuildCandidates(AvatarIndex_t uA, bool bOneSided)
{
    PhysicsAvatar& a = m_Pd.m_pAvatarArray[uA];
    PhysicsWork& wa = m_Pd.m_aWork[uA];
    a.m_uFlags &= ~kAF_HasSensor;
    const int32_t nCollStart = m_nNextCollisionCheck, nInterStart = m_nNextIntersectionCheck;
    const uint32_t sA = static_cast<uint32_t>(wa.m_nSensor);
    const uint32_t uShapeSensor = Postmaster_GetShapeShifterId();
    m_Broadphase.ForEachOverlap(uA, [&](int32_t nB) {
        if (nB < 0 || uint32_t(nB) >= AVATARS_MAX)
            return;
        // The candidate space is full: nothing more is added this step.
        if (m_nNextCollisionCheck >= m_nNextIntersectionCheck)
        {
            ReportOnce(1, false, "m_nNextCollisionCheck <= m_nNextIntersectionCheck");
            return;
        }
        const PhysicsWork& wb = m_Pd.m_aWork[nB];
        const uint32_t sB = static_cast<uint32_t>(wb.m_nSensor);
        // The category that B shows to the sensor A carries, and below it the reverse. A sensor
        // index outside the table gives all ones, which ends up as bit 31 of the mask.
        const uint32_t catAB = sA < kPMSensorsMax ? wb.m_auCategories[sA] : 0xFFFFFFFFu;
        const uint32_t catBA = sB < kPMSensorsMax ? wa.m_auCategories[sB] : 0xFFFFFFFFu;
        // The low five bits of the category choose the mask bit: category 5 tests bit value 32.
        const uint32_t bitAB = 1u << (catAB & 31), bitBA = 1u << (catBA & 31);
        // Either side can ask for a collision, but an intersection is checked only if A itself
        // asks for it.
        const bool bCollide = (wa.m_uMaskA & bitAB) || (!bOneSided && (wb.m_uMaskA & bitBA));
        const bool bIntersect = (wa.m_uMaskB & bitAB) != 0;
        if (!bCollide && !bIntersect)
            return;
        ShapeTestSelector pSel = Postmaster_GetShapeTestSelector(wa.m_auCategories[uShapeSensor],
                                                                 wb.m_auCategories[uShapeSensor]);
        PostmasterHandler h1 = Postmaster_GetHandler(sA, catAB);
        if (bCollide)
        {
            PostmasterHandler h2 = bOneSided ? nullptr : Postmaster_GetHandler(sB, catBA);
            // Both sides may name a handler, but then it must be the same one, because a single
            // handler is stored for the pair.
            QOR_CHECK(h1 == nullptr || h2 == nullptr || h1 == h2,
                      "(uint32)pFunc1 == 0 || (uint32)pFunc2 == 0 || (pFunc1 == pFunc2)");
            PhysicsCheck& c = m_aChecks[m_nNextCollisionCheck];
            c.m_pSelector = pSel;
            // A's own handler is preferred, and with none on either side the entry stays null. B's
            // handler is used only when A has none; the swapped mark then records that it was
            // written from B's point of view.
            if (h1 || !h2)
            {
                c.m_pHandler = h1;
                c.m_uSwapped = 0;
            }
            else
            {
                c.m_pHandler = h2;
                c.m_uSwapped = 1;
            }
            m_auCandidates[m_nNextCollisionCheck++] = static_cast<AvatarIndex_t>(nB);
        }
        // Tested again because the collision entry just added may have taken the last free place.
        if (bIntersect && m_nNextCollisionCheck < m_nNextIntersectionCheck)
        {
            --m_nNextIntersectionCheck;
            m_auCandidates[m_nNextIntersectionCheck] = static_cast<AvatarIndex_t>(nB);
            m_aChecks[m_nNextIntersectionCheck] = {h1, pSel, 0};
        }
    });
    // Both ranges are half open. Collisions run from the start index up to the new end;
    // intersections grew downwards, so their new index is the first entry and the old one the end.
    // An avatar with no candidates gets two empty ranges.
    a.m_anCandidates[0] = nCollStart;
    a.m_anCandidates[1] = m_nNextCollisionCheck;
    wa.m_anIntersections[0] = m_nNextIntersectionCheck;
    wa.m_anIntersections[1] = nInterStart;
}

// Lets the water push the active bodies and slow them by a different friction. Does nothing when
// no water is set.
void PhysicsMan::WaterCoupling()
{
    if (!m_pWater)
        return;
    // In a trial the mass handed to the water becomes zero, while the flow is still read and still
    // acts on the body.
    const float fSimFactor = m_bSimulationRunning ? 0.0f : 1.0f;
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        PhysicsAvatar& a = *m_apActive[k];
        PhysicsWork& w = m_Pd.m_aWork[m_auActiveIdents[k]];
        // Flag and working friction are reset before the threshold test, so a body that has left
        // the water, or takes no part in it, keeps nothing from the step before.
        a.m_uFlags &= ~kAF_InWater;
        a.m_fWorkingFriction = a.m_fFriction;
        if (w.m_fWaterThreshold < 0.0f)
            continue;
        XVector2f vMin{a.m_vPos.x - a.m_vHalfExtents.x, a.m_vPos.y - a.m_vHalfExtents.y};
        XVector2f vMax{a.m_vPos.x + a.m_vHalfExtents.x, a.m_vPos.y + a.m_vHalfExtents.y};
        XVector2f vFlow{0.0f, 0.0f};
        float fDepth = 0.0f, fSurface = 0.0f;
        m_pWater->TouchWater(vMin, vMax, a.m_fMass * w.m_fWaterQueryFactor * fSimFactor, a.m_vVel, vFlow, fDepth,
                             fSurface);
        w.m_fWaterResult = fSurface;
        XVector2f d{vFlow.x - a.m_vVel.x, vFlow.y - a.m_vVel.y};
        // Compares depth times relative speed with the threshold, using squares to avoid a root.
        // Depth 2 and relative speed 3 give 4 * 9 = 36, which passes a threshold of 5 (25).
        if (fDepth > 0.0f && fDepth * fDepth * d.LengthSquared() > w.m_fWaterThreshold * w.m_fWaterThreshold)
        {
            float g = fDepth / (w.m_fWaterMassFactor * a.m_fMass);
            // The cap bounds the share of the speed difference taken over in one step. The impulse
            // is d * mass * g, so with g at 0.5 a difference of 4 is worth a velocity change of 2.
            if (g > w.m_fWaterCap)
                g = w.m_fWaterCap;
            a.AddImpulse({d.x * a.m_fMass * g, d.y * a.m_fMass * g});
            a.m_fWorkingFriction = w.m_fWaterDrag;
        }
        if (fDepth > 2.0f)
            a.m_uFlags |= kAF_InWater;
    }
}

// Moves the active bodies by one step, in this order: water, cached impulses, three predict
// passes, impulses into velocity, contact resolution, commit, final intersections. Positions stay
// as they were until Commit; before that only the new position and angle are tried out.
void PhysicsMan::Step()
{
    const int32_t nActive = m_Pd.m_nActiveCount;
    // Counts live steps only, so a trial leaves no trace in the serial.
    if (!m_bSimulationRunning)
        ++m_uStepSerial;
    // What every body brings into the step, for telling strikes from
    // resting contacts.
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        // Stored by slot index and for all avatars, unlike the cached impulses, which are stored
        // by position in the active list. The two must not be indexed alike.
        m_avCarriedVel[i] = m_Pd.m_pAvatarArray[i].m_vVel;
        m_afCarriedSpin[i] = m_Pd.m_pAvatarArray[i].m_fSpin;
    }
    WaterCoupling();

    for (int32_t k = 0; k < nActive; ++k)
    {
        PhysicsWork& w = m_Pd.m_aWork[m_auActiveIdents[k]];
        XVector2f v = w.m_vImpulse;
        // A single infinite or NaN impulse would spread to position and broadphase, so it is
        // reported and replaced by zero.
        if (!(std::isfinite(v.x) && std::isfinite(v.y)))
        {
            ReportOnce(2, false, "QorFinite(m_vCachedImpulse[nI].x) && QorFinite(m_vCachedImpulse[nI].y)");
            v = {0.0f, 0.0f};
        }
        float fAng = std::isfinite(w.m_fAngularImpulse) ? w.m_fAngularImpulse : 0.0f;
        m_vCachedImpulse[k] = v;
        m_afCachedAngular[k] = fAng;
        // Moved into the cache and cleared here, so that an impulse given to a body works in one
        // step and not again in the next.
        w.m_vImpulse = {0.0f, 0.0f};
        w.m_fAngularImpulse = 0.0f;
    }
    m_bCanAppendInteractions = 1;

    // Predict and link passes. While the computer player simulates, a body
    // outside the trial takes no impulse (as in the resolve below): it is
    // not put back when the trial ends, so a push would stay in the world.
    m_eFilter = m_bSimulationRunning ? kFilter_IdentOrderSim : kFilter_IdentOrder;
    m_eCallback = m_bSimulationRunning ? kCallback_ImpulseSim : kCallback_Impulse;
    m_nContactMode = 0;
    m_fRestitutionFactor = 1.0f;
    // Each pass predicts afresh from the unchanged position, with the cached impulses as the
    // earlier passes left them, so later passes refine the result without moving the body further.
    for (int32_t nPass = 0; nPass < 3; ++nPass)
    {
        for (int32_t k = 0; k < nActive; ++k)
        {
            PhysicsAvatar& a = *m_apActive[k];
            float fX = a.m_vPos.x + a.m_vVel.x, fY = a.m_vPos.y + a.m_vVel.y;
            // With position 10, velocity 3, impulse 4 and mass 2, the predicted coordinate is 10 +
            // 3 + 2 = 15. A body without positive mass moves by its velocity alone.
            if (a.m_fMass > 0.0f)
            {
                fX += m_vCachedImpulse[k].x / a.m_fMass;
                fY += m_vCachedImpulse[k].y / a.m_fMass;
            }
            a.m_vNewPos = {fX, fY};
            float fAngle = a.m_fAngle + a.m_fSpin;
            if (a.m_fMomentOfInertia > 0.0f)
                fAngle += m_afCachedAngular[k] / a.m_fMomentOfInertia;
            a.SetNewAngle(fAngle);
        }
        // A separate loop, because every body must have its predicted position before the first
        // pair is tested.
        for (int32_t k = 0; k < nActive; ++k)
        {
            // Bodies without elasticity skip the contact pass but still have their links solved.
            if (m_apActive[k]->m_fElasticity > 0.0f)
                ProcessCandidates(m_auActiveIdents[k]);
            SolveLinks(m_auActiveIdents[k]);
        }
    }

    // Apply the impulses.
    for (int32_t k = 0; k < nActive; ++k)
    {
        PhysicsAvatar& a = *m_apActive[k];
        // Zero or negative mass gives an inverse of zero, so no impulse can change the velocity.
        // The moment of inertia is treated the same way, which covers the -1 of boxes.
        float fInvM = a.m_fMass > 0.0f ? 1.0f / a.m_fMass : 0.0f;
        a.AddVelocity({m_vCachedImpulse[k].x * fInvM, m_vCachedImpulse[k].y * fInvM});
        float fInvI = a.m_fMomentOfInertia > 0.0f ? 1.0f / a.m_fMomentOfInertia : 0.0f;
        a.m_fSpin += m_afCachedAngular[k] * fInvI;
        if (!std::isfinite(a.m_fSpin))
            a.m_fSpin = 0.0f;
        // From here on the velocity carries the impulse; left in the cache, it would be counted
        // twice.
        m_vCachedImpulse[k] = {0.0f, 0.0f};
        m_afCachedAngular[k] = 0.0f;
        a.Integrate();
    }

    // With collisions suspended, the bodies still move in Commit and still get their final
    // intersections; only gathering to resolving is left out. The five stages build on each other
    // and keep this order.
    if (!m_bCollisionsSuspended)
    {
        Gather();
        Group();
        BuildGroupGraph();
        Rank();
        Resolve();
    }
    Commit();
    FinalIntersections();

    // The excluded mark lives inside the shape value and lasts for one step; leaving it set would
    // spoil the shape for the next one.
    for (int32_t k = 0; k < nActive; ++k)
        m_apActive[k]->m_eShape &= ~kAS_ExcludedBit;
    m_bCanAppendInteractions = 0;
}

// Gives the square of the highest speed among enabled avatars with mass, so a body at speed 3
// yields 9. Spin does not count, and without such bodies the result is 0.
float PhysicsMan::GetActivityLevel() const
{
    float fLevel = 0.0f;
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        const PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
        if ((a.m_uFlags & kAF_InUse) && (a.m_uFlags & kAF_Enabled) && a.m_fMass > 0.0f)
        {
            const float fSpeed2 = a.m_vVel.LengthSquared();
            if (fSpeed2 > fLevel)
                fLevel = fSpeed2;
        }
    }
    return fLevel;
}

// Writes the step's result into the positions and decides which bodies have come to rest.
void PhysicsMan::Commit()
{
    for (int32_t k = 0; k < m_Pd.m_nActiveCount; ++k)
    {
        PhysicsAvatar& a = *m_apActive[k];
        PhysicsWork& w = m_Pd.m_aWork[m_auActiveIdents[k]];
        // Adds the size of the spin to the squared speed. Velocity (0.2, 0.1) with spin 0.02 gives
        // 0.07, which counts as quiet under a threshold of 0.1. With a threshold of 0 a body never
        // comes to rest.
        float s = std::fabs(a.m_fSpin) + a.m_vVel.LengthSquared();
        if (w.m_fRestThreshold > s)
            ++w.m_uRestCounter;
        else
            w.m_uRestCounter = 0;
        // A body has to stay quiet for kRestSteps steps in a row before it is held still. One
        // livelier step sets the counter to zero and it moves again at once.
        if (w.m_uRestCounter < kRestSteps)
        {
            a.m_vPos.x += a.m_vVel.x;
            a.m_vPos.y += a.m_vVel.y;
            a.m_fAngle += a.m_fSpin;
        }
        else
        {
            a.m_vVel = {0.0f, 0.0f};
            a.m_fSpin = 0.0f;
        }
        a.ResetNewState();
        // Taken from the work record again, so that a change made to mass or inertia during the
        // step does not outlast it.
        a.m_fMass = w.m_fWorkMass;
        a.m_fMomentOfInertia = w.m_fWorkI;
        QOR_CHECK(w.m_fWorkI == -1.0f || a.GetShape() != kAS_Box, "(m_fWorkI == -1) || (m_eShape != kAS_Box )");
    }
}

// Writes the m_Pd block followed by the base class's part; LoadData reads them in the same order.
// During a trial nothing is written, though the size is still returned.
uint32_t PhysicsMan::SaveData(uint8_t* pDest)
{
    if (!QOR_CHECK(!m_bSimulationRunning, "!m_bSimulationRunning"))
        return kSnapshotSize; // the simulated world is not the one to keep
    std::memcpy(pDest, &m_Pd, sizeof(m_Pd));
    TaskObject::SaveData(pDest + sizeof(m_Pd));
    // The fill count and the checksum together let LoadData recognise this very image as long as
    // the interaction pool has not been refilled.
    m_uSavedPoolFills = m_uPoolFills;
    m_uSavedBlockCrc = QorCrc32Update(0, &m_Pd, sizeof(m_Pd));
    m_bSavedBlock = true;
    return kSnapshotSize;
}

// Overwrites the block in place and then repairs what the image cannot vouch for: interaction
// lists and the link count. Refused while a trial runs, since EndSimulation would lay old backups
// over the loaded state.
uint32_t PhysicsMan::LoadData(const uint8_t* pSource)
{
    if (!QOR_CHECK(!m_bSimulationRunning, "!m_bSimulationRunning"))
        return kSnapshotSize;
    std::memcpy(static_cast<void*>(&m_Pd), pSource, sizeof(m_Pd));
    TaskObject::LoadData(pSource + sizeof(m_Pd));
    // The interaction pool is not part of the image: unless the pool still
    // holds this image's interactions, no list may point into it after a
    // load.
    const bool bPoolIsTheImages = m_bSavedBlock && m_uSavedPoolFills == m_uPoolFills &&
                                  QorCrc32Update(0, &m_Pd, sizeof(m_Pd)) == m_uSavedBlockCrc;
    for (uint32_t i = 0; i < AVATARS_MAX && !bPoolIsTheImages; ++i)
    {
        m_Pd.m_pAvatarArray[i].m_nInteractionHead = -1;
        m_Pd.m_aWork[i].m_nInteractionHeadMirror = -1;
    }
    // Every link loop trusts this count as its bound, so one outside the table is taken as no
    // links.
    if (m_Pd.m_nLinkCount < 0 || m_Pd.m_nLinkCount > int32_t(LINKS_MAX))
        m_Pd.m_nLinkCount = 0;
    return kSnapshotSize;
}

// The broadphase is not in the image and still shows the world before the load. All boxes are
// parked, and the next PrepareStep enters those of the active avatars again.
void PhysicsMan::PostLoad()
{
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
        m_Broadphase.Park(static_cast<int32_t>(i));
}

// Opens a trial on the live tables. All shared state that trial steps overwrite is copied aside
// first; single avatars are backed up as they join through BeginSimulatingAvatar. EndSimulation
// must follow to put it all back.
void PhysicsMan::BeginSimulation()
{
    m_bSimulationRunning = 1;
    m_uModeMask = kAF_Update_Sim;
    std::memcpy(static_cast<void*>(m_pStore->m_aBackupLinks), m_Pd.m_aLinks, sizeof(m_Pd.m_aLinks));
    m_pStore->m_nBackupLinkCount = m_Pd.m_nLinkCount;
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
        std::memcpy(m_pStore->m_anBackupLinkSlots[i], m_Pd.m_pAvatarArray[i].m_anLinks,
                    sizeof(m_pStore->m_anBackupLinkSlots[i]));
    // The live step's pending interactions (the lists, their heads and the
    // pool records they reach) and its active list: each trial step clears
    // and refills them.
    Store& st = *m_pStore;
    st.m_nBackupInteractionCount = m_nInteractionCount;
    // Only the records in use are copied; EndSimulation uses the same count to copy them back.
    if (m_nInteractionCount > 0)
        std::memcpy(static_cast<void*>(st.m_aBackupInteractions), m_aInteractions,
                    sizeof(PhysicsInteraction) * static_cast<size_t>(m_nInteractionCount));
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        st.m_anBackupHeads[i][0] = m_Pd.m_pAvatarArray[i].m_nInteractionHead;
        st.m_anBackupHeads[i][1] = m_Pd.m_aWork[i].m_nInteractionHeadMirror;
    }
    st.m_nBackupActiveCount = m_Pd.m_nActiveCount;
    std::memcpy(st.m_auBackupActiveIdents, m_auActiveIdents, sizeof(m_auActiveIdents));
    std::memcpy(static_cast<void*>(st.m_apBackupActive), m_apActive, sizeof(m_apActive));
    st.m_uBackupPoolFills = m_uPoolFills;
    std::memset(st.m_abCreatedInSim, 0, sizeof(st.m_abCreatedInSim));
    std::memcpy(st.m_auBackupKeys, m_Pd.m_auKeys, sizeof(st.m_auBackupKeys));
    // Entities refresh their avatars before any of them is backed up below, so the backup holds
    // the refreshed state.
    for (uint32_t e = 0; e < m_NumEntities; ++e)
        if (m_apEntities[e])
            m_apEntities[e]->UpdateAvatarInfo();
    // Avatars with this flag join every trial from the start; others have to be added by a call to
    // BeginSimulatingAvatar.
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
        if (m_Pd.m_pAvatarArray[i].m_uFlags & kAF_SimCreated)
            BeginSimulatingAvatar(AvatarHandle(static_cast<AvatarIndex_t>(i), m_Pd.m_auKeys[i]));
}

// Backs an avatar up and lets the trial's steps move it. It must not be in the trial already: a
// second backup would replace the original state with the trial's.
void PhysicsMan::BeginSimulatingAvatar(const AvatarHandle& Handle)
{
    AvatarIndex_t i = Handle.GetIdent();
    if (!QOR_CHECK(i < AVATARS_MAX, "index < AVATARS_MAX"))
        return;
    PhysicsAvatar& a = m_Pd.m_pAvatarArray[i];
    QOR_CHECK((a.GetFlags() & kAF_Update_Sim) == 0,
              "(m_Pd.m_pAvatarArray[ (AvatarIndex_t) a ].GetFlags() & kAF_Update_Sim)==0");
    m_aBackupAvatars[i] = a;
    m_aBackupWork[i] = m_Pd.m_aWork[i];
    // Set after the copy, so putting the backup back also removes the flag.
    a.m_uFlags |= kAF_Update_Sim;
}

// Undoes a trial: simulated avatars, links, interactions, active list, the slots it created and
// the keys. It may also be called with no trial running; then links and pool are left alone and
// the interaction lists are emptied.
void PhysicsMan::EndSimulation()
{
    // Only a running simulation has links to put back.
    const bool bRestoreLinks = m_bSimulationRunning != 0;
    m_bSimulationRunning = 0;
    m_bCollisionsSuspended = 0;
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        if (m_Pd.m_pAvatarArray[i].m_uFlags & (kAF_Update_Sim | kAF_SimCreated))
        {
            m_Pd.m_pAvatarArray[i] = m_aBackupAvatars[i];
            m_Pd.m_aWork[i] = m_aBackupWork[i];
        }
        // The links as they were, whether or not the avatar was simulated.
        if (bRestoreLinks)
            std::memcpy(m_Pd.m_pAvatarArray[i].m_anLinks, m_pStore->m_anBackupLinkSlots[i],
                        sizeof(m_pStore->m_anBackupLinkSlots[i]));
        // The lists as the simulation found them (the pool is put back
        // below); without a simulation to undo, the pool may hold anything
        // and no list may reach it.
        m_Pd.m_pAvatarArray[i].m_nInteractionHead = bRestoreLinks ? m_pStore->m_anBackupHeads[i][0] : -1;
        m_Pd.m_aWork[i].m_nInteractionHeadMirror = bRestoreLinks ? m_pStore->m_anBackupHeads[i][1] : -1;
    }
    if (bRestoreLinks)
    {
        Store& st = *m_pStore;
        std::memcpy(static_cast<void*>(m_Pd.m_aLinks), st.m_aBackupLinks, sizeof(m_Pd.m_aLinks));
        m_Pd.m_nLinkCount = st.m_nBackupLinkCount;
        m_nInteractionCount = st.m_nBackupInteractionCount;
        if (m_nInteractionCount > 0)
            std::memcpy(static_cast<void*>(m_aInteractions), st.m_aBackupInteractions,
                        sizeof(PhysicsInteraction) * static_cast<size_t>(m_nInteractionCount));
        // Count, indices and pointers belong together and are put back as one, so the live step's
        // list reads as it did before the trial.
        m_Pd.m_nActiveCount = st.m_nBackupActiveCount;
        std::memcpy(m_auActiveIdents, st.m_auBackupActiveIdents, sizeof(m_auActiveIdents));
        std::memcpy(static_cast<void*>(m_apActive), st.m_apBackupActive, sizeof(m_apActive));
        // The pool holds its old records again, so the trial's refills must not count; an image
        // saved before the trial can still be matched to it.
        m_uPoolFills = st.m_uBackupPoolFills;
        // The trial's own bodies: their slots free again, every key as it was.
        for (uint32_t i = 0; i < AVATARS_MAX; ++i)
        {
            if (!st.m_abCreatedInSim[i])
                continue;
            // Has to come after the loop over all avatars: a body created by the trial may carry
            // the simulation flags and was then filled from m_aBackupAvatars, which holds nothing
            // valid for it. This copy replaces that.
            m_Pd.m_pAvatarArray[i] = st.m_aCreatedBackupAvatars[i];
            m_Pd.m_aWork[i] = st.m_aCreatedBackupWork[i];
            if (!(m_Pd.m_pAvatarArray[i].m_uFlags & kAF_InUse))
                m_Broadphase.Park(static_cast<int32_t>(i));
            st.m_abCreatedInSim[i] = 0;
        }
        std::memcpy(m_Pd.m_auKeys, st.m_auBackupKeys, sizeof(m_Pd.m_auKeys));
    }
    m_uModeMask = kAF_Enabled;
}

// Hands out indices in rising order and keeps them stable, because avatars store them in
// m_nEntity. A removed entity leaves a null entry that is not given out again. Returns -1 when the
// table is full.
int32_t PhysicsMan::AddEntity(PhysicalEntity* pEntity)
{
    if (!QOR_CHECK(m_NumEntities < AVATARS_MAX, "(m_NumEntities<AVATARS_MAX) && \"Out of entity storage\""))
        return -1;
    m_apEntities[m_NumEntities] = pEntity;
    return static_cast<int32_t>(m_NumEntities++);
}

void PhysicsMan::RemoveEntity(int32_t nIndex, const PhysicalEntity* pEntity)
{
    // Only the entity's own slot: a later entity never loses its place.
    if (nIndex >= 0 && uint32_t(nIndex) < m_NumEntities && m_apEntities[nIndex] == pEntity)
        m_apEntities[nIndex] = nullptr;
}

// -1 is the normal way to say "no entity" and gives null without a report; other indices outside
// the range are reported. A removed entity also gives null, so the result must be tested.
PhysicalEntity* PhysicsMan::GetEntity(int32_t nIndex) const
{
    if (nIndex == -1)
        return nullptr;
    if (!QOR_CHECK(nIndex >= 0 && uint32_t(nIndex) < m_NumEntities, "Invalid entity index"))
        return nullptr;
    return m_apEntities[nIndex];
}

// The slot only borrows the descriptor: FreeDescriptors does not delete it, so whoever sets it
// keeps it alive while it is in use.
void PhysicsMan::SetDescriptorSlot(uint32_t uIndex, const AvatarDescriptor* pDescriptor)
{
    if (QOR_CHECK(uIndex < DESCRIPTORS_MAX, "nIndex < DESCRIPTORS_MAX"))
        m_apDescriptors[uIndex] = pDescriptor;
}

const AvatarDescriptor* PhysicsMan::GetDescriptorSlot(int32_t nIndex) const
{
    return nIndex >= 0 && uint32_t(nIndex) < DESCRIPTORS_MAX ? m_apDescriptors[nIndex] : nullptr;
}

// Condenses the whole m_Pd block into 64 bits for comparing two worlds. Anything outside that
// block, such as the interaction pool or the broadphase, has no influence.
uint64_t PhysicsMan::HashState() const
{
    // Eight bytes a round (the block is a whole number of words): a
    // multiply-and-rotate mix, so a single changed byte changes the result.
    static_assert(sizeof(Data) % 8 == 0);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&m_Pd);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(Data); i += 8)
    {
        uint64_t w;
        // Copied out instead of read through a cast pointer, which keeps clear of alignment and
        // aliasing rules.
        std::memcpy(&w, p + i, 8);
        h ^= w;
        h *= 0x9E3779B97F4A7C15ull;
        // Rotates by 29 (29 + 35 = 64), so the high bits that the multiplication stirs most reach
        // the low end before the next word.
        h = (h << 29) | (h >> 35);
    }
    return h ^ (h >> 31);
}

// Interactions ---------------------------------------------------------------

void PhysicsMan::AppendInteraction(AvatarIndex_t uReceiver, const PhysicsContact& rContact, MergeFunc pfnMerge,
                                   int32_t nValue)
{
    // Adds a contact to the receiver's list, or merges it with one already there for the same
    // pair. Accepted only while Step has the list open, because PrepareStep empties the pool.
    if (!QOR_CHECK(m_bCanAppendInteractions, "c_pTheInstance->m_bCanAppendInteractions"))
        return;
    if (uReceiver >= AVATARS_MAX)
        return;
    PhysicsAvatar& r = m_Pd.m_pAvatarArray[uReceiver];
    // In a trial, a receiver that is not simulated gets the contact only if one of the two AI
    // hooks agrees; the second is asked only when the first declines.
    if (m_bSimulationRunning && !(r.m_uFlags & kAF_Update_Sim))
    {
        PhysicsAIHooks& ai = GetAIHooks();
        if (!ai.AcceptInteraction(uReceiver) &&
            !ai.AcceptInteraction(AvatarHandle(uReceiver, m_Pd.m_auKeys[uReceiver]), rContact))
            return;
    }
    // B goes in the high half and A in the low half: B = 3 and A = 5 give 196613. The order
    // matters, so the same two bodies with their roles exchanged form another key.
    const uint32_t uKey = (uint32_t(rContact.m_B.GetIdent()) << 16) + rContact.m_A.GetIdent();
    int32_t nLast = -1;
    for (int32_t n = r.m_nInteractionHead; n >= 0 && n < int32_t(INTERACTIONS_MAX); n = m_aInteractions[n].m_nNext)
    {
        PhysicsInteraction& rec = m_aInteractions[n];
        nLast = n;
        if (rec.m_uPairKey != uKey)
            continue;
        // The merge function's answer decides: 0 overwrites the old record, 1 keeps it and drops
        // the new contact, and anything else looks further and may append a second record for the
        // pair. Without a function the newest contact wins.
        int32_t nMerge = pfnMerge ? pfnMerge(rContact, rec) : 0;
        if (nMerge == 0)
        {
            rec.m_vPoint = rContact.m_vPoint;
            rec.m_vNormal = rContact.m_vNormal;
            rec.m_fApproachSpeed = rContact.m_fApproachSpeed;
            rec.m_nValue = nValue;
            return;
        }
        if (nMerge == 1)
            return;
    }
    // When the pool is full the contact is dropped and the lists stay intact. Merging above still
    // works, as it needs no new record.
    if (m_nInteractionCount >= int32_t(INTERACTIONS_MAX))
    {
        ReportOnce(4, false, "c_pTheInstance->m_nInteractionCount < INTERACTIONS_MAX");
        return;
    }
    int32_t nNew = m_nInteractionCount++;
    PhysicsInteraction& rec = m_aInteractions[nNew];
    rec.m_nNext = -1;
    // Appended at the tail, so that PopInteraction hands contacts out in the order they arrived.
    // The first record also sets both heads.
    if (nLast >= 0)
        m_aInteractions[nLast].m_nNext = nNew;
    else
    {
        r.m_nInteractionHead = nNew;
        m_Pd.m_aWork[uReceiver].m_nInteractionHeadMirror = nNew;
    }
    // Built with the keys in force now, so the record can be told from a later avatar that takes
    // over the same slot.
    rec.m_A = AvatarHandle(rContact.m_A.GetIdent(), GetKey(rContact.m_A.GetIdent()));
    rec.m_B = AvatarHandle(rContact.m_B.GetIdent(), GetKey(rContact.m_B.GetIdent()));
    rec.m_uPairKey = uKey;
    rec.m_nValue = nValue;
    rec.m_vPoint = rContact.m_vPoint;
    rec.m_vNormal = rContact.m_vNormal;
    rec.m_fApproachSpeed = rContact.m_fApproachSpeed;
}

// Hands out the oldest interaction by copy and moves the head on; false means the list is empty.
// The record stays in the pool and the mirror head is not moved, so the full list can still be
// reached from there.
bool PhysicsMan::PopInteraction(AvatarIndex_t uIdent, PhysicsInteraction& rOut)
{
    if (uIdent >= AVATARS_MAX)
        return false;
    PhysicsAvatar& a = m_Pd.m_pAvatarArray[uIdent];
    int32_t n = a.m_nInteractionHead;
    if (n < 0)
        return false;
    if (!QOR_CHECK(n < int32_t(INTERACTIONS_MAX), "nIndex >= 0 && nIndex < INTERACTIONS_MAX"))
        return false;
    rOut = m_aInteractions[n];
    a.m_nInteractionHead = m_aInteractions[n].m_nNext;
    return true;
}

// Links ----------------------------------------------------------------------

void PhysicsMan::LinkSlotAdd(AvatarIndex_t uAvatar, int32_t nLink)
{
    // An index outside the table is passed over, so a link end without an avatar takes up no slot.
    // With all slots taken it reports, and the link exists without being listed at that avatar.
    if (uAvatar >= AVATARS_MAX)
        return;
    int32_t* pSlots = m_Pd.m_pAvatarArray[uAvatar].m_anLinks;
    for (uint32_t s = 0; s < kAvatarLinkSlots; ++s)
        if (pSlots[s] < 0)
        {
            pSlots[s] = nLink;
            return;
        }
    QOR_CHECK(false, "0 && \"Too many links added to avatar!\"");
}

void PhysicsMan::LinkSlotRemove(AvatarIndex_t uAvatar, int32_t nLink)
{
    if (uAvatar >= AVATARS_MAX)
        return;
    int32_t* pSlots = m_Pd.m_pAvatarArray[uAvatar].m_anLinks;
    int32_t nLast = -1;
    // The used slots lie together at the front, so the first empty one ends the list.
    for (uint32_t s = 0; s < kAvatarLinkSlots && pSlots[s] >= 0; ++s)
        nLast = int32_t(s);
    for (int32_t s = 0; s <= nLast; ++s)
        if (pSlots[s] == nLink)
        {
            // Only an avatar that held the index gives it up.
            pSlots[s] = pSlots[nLast];
            pSlots[nLast] = -1;
            return;
        }
}

PhysicsLink* PhysicsMan::CreateLink(AvatarIndex_t a, AvatarIndex_t b, float fLength, float fStiffApart,
                                    float fStiffTogether, float fAx, float fAy, float fBx, float fBy)
{
    // Appends a link to the table and lists its index with both avatars; null when the table is
    // full. The pointer is good only until a link is removed, since RemoveLinkIndex may move the
    // last link into another place.
    if (!QOR_CHECK(m_Pd.m_nLinkCount < int32_t(LINKS_MAX), "m_Pd.m_nLinkCount < LINKS_MAX"))
        return nullptr;
    int32_t n = m_Pd.m_nLinkCount;
    PhysicsLink& l = m_Pd.m_aLinks[n];
    l.m_fLength = fLength;
    l.m_uA = a;
    l.m_uB = b;
    l.m_vAnchorA = {fAx, fAy};
    l.m_vAnchorB = {fBx, fBy};
    l.m_fStiffApart = fStiffApart;
    l.m_fStiffTogether = fStiffTogether;
    LinkSlotAdd(a, n);
    LinkSlotAdd(b, n);
    ++m_Pd.m_nLinkCount;
    return &l;
}

// Keeps the table dense by moving the last link into the gap. With five links, removing number 1
// puts link 4 in its place, and the avatars that listed 4 then list 1. The index must lie below
// the link count.
void PhysicsMan::RemoveLinkIndex(int32_t i)
{
    PhysicsLink& l = m_Pd.m_aLinks[i];
    // Both avatars let go first, while the entry still names them; the copy below overwrites those
    // names.
    LinkSlotRemove(l.m_uA, i);
    LinkSlotRemove(l.m_uB, i);
    int32_t nLast = m_Pd.m_nLinkCount - 1;
    if (i != nLast)
    {
        l = m_Pd.m_aLinks[nLast];
        // The moved link's partners that held the old index take the new
        // one; a partner that refused it (a full slot list) still has none.
        for (AvatarIndex_t u : {l.m_uA, l.m_uB})
        {
            if (u >= AVATARS_MAX)
                continue;
            int32_t* pSlots = m_Pd.m_pAvatarArray[u].m_anLinks;
            for (uint32_t s = 0; s < kAvatarLinkSlots; ++s)
                if (pSlots[s] == nLast)
                {
                    // Removing before adding frees a slot, so the add cannot fail on a full list.
                    LinkSlotRemove(u, nLast);
                    LinkSlotAdd(u, i);
                    break;
                }
        }
    }
    PhysicsLink& rLast = m_Pd.m_aLinks[nLast];
    // The vacated entry gets the same empty state as in the constructor, so removed links leave no
    // bytes behind for the hash and the saved image.
    std::memset(static_cast<void*>(&rLast), 0, sizeof(rLast));
    rLast.m_uA = kPAI_Invalid;
    rLast.m_uB = kPAI_Invalid;
    m_Pd.m_nLinkCount = nLast;
}

// Matches a link whichever way round its two ends were given.
void PhysicsMan::DestroyLink(AvatarIndex_t a, AvatarIndex_t b)
{
    for (int32_t i = 0; i < m_Pd.m_nLinkCount; ++i)
    {
        if (m_Pd.m_aLinks[i].m_uA == a && m_Pd.m_aLinks[i].m_uB == b)
            RemoveLinkIndex(i);
        // The count is tested again because the removal just above may have shortened the table,
        // and this place may now hold a different link or none.
        if (i < m_Pd.m_nLinkCount && m_Pd.m_aLinks[i].m_uA == b && m_Pd.m_aLinks[i].m_uB == a)
            RemoveLinkIndex(i);
    }
}

// Sets the anchor on uSide's end of the first link between the two, whichever end that is. Returns
// false if they are not linked.
bool PhysicsMan::SetLinkOffset(AvatarIndex_t uSide, AvatarIndex_t uOther, const XVector2f& vOffset)
{
    for (int32_t i = 0; i < m_Pd.m_nLinkCount; ++i)
    {
        PhysicsLink& l = m_Pd.m_aLinks[i];
        if (l.m_uA == uSide && l.m_uB == uOther)
            l.m_vAnchorA = vOffset;
        else if (l.m_uB == uSide && l.m_uA == uOther)
            l.m_vAnchorB = vOffset;
        else
            continue;
        return true;
    }
    return false;
}

// Unlike SetLinkOffset, this matches only links created with the ends in this order. A null point,
// or no such link, changes nothing.
void PhysicsMan::SetLinkAnchorB(AvatarIndex_t a, AvatarIndex_t b, const XVector2f* pPoint)
{
    if (!pPoint)
        return;
    for (int32_t i = 0; i < m_Pd.m_nLinkCount; ++i)
        if (m_Pd.m_aLinks[i].m_uA == a && m_Pd.m_aLinks[i].m_uB == b)
        {
            m_Pd.m_aLinks[i].m_vAnchorB = *pPoint;
            return;
        }
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("PhysicsAIHooks", g_pAIHooks != nullptr)
