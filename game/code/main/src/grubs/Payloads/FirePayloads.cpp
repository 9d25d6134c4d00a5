/*
 * Runs three projectiles on top of ProjectilePayload: one only adds a trail, one burns and pushes
 * grubs it touches, and one lands and becomes a poison cloud. The flame blob is driven by
 * OnContact, which spends energy and starts cooldowns that LogicalUpdate counts down. The poison
 * pellet is driven by LogicalUpdate, which moves it through the states of ChangeState on one
 * shared timer. Harm reaches a grub as a story that is built, delivered and released on the spot.
 * Both keep their own words in front of the base's block, in the same order for saving and
 * loading.
 */
#include "grubs/Payloads/FirePayloads.h"

#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/FlameMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_PetrolBombPayload = GetPayloadClassId(kPayload_PetrolBomb);
constexpr GUID CLSID_FlameThrowerPayload = GetPayloadClassId(kPayload_FlameThrower);
constexpr GUID CLSID_PoisonPayload = GetPayloadClassId(kPayload_Poison);

constexpr char kSteamEffect[] = "SteamFX";
// The push of a burn: sideways along the flame's (or the grub's) way, and
// mostly up.
constexpr float kPushAcross = 0.34f;
// With kPushAcross this is nearly a unit vector (0.1156 + 0.8836 = 0.9992), so the strength of the
// push comes from Push-Force alone.
constexpr float kPushUp = 0.94f;
constexpr float kStill = 0.00001f;
// The steam comes out this far along the nozzle's direction.
constexpr float kSteamReach = 3.0f;
// The pellet's own sensor collides with the land and objects only; its
// cloud overlaps the grubs of all four alliances.
constexpr uint32_t kPelletCollisions = (1u << kCat_Landscape) | (1u << kCat_Obstacle);
// Bits 0 to 3, one for each alliance; PoisonCloudPass tests for the same range with its limit of
// 3, so the two belong together.
constexpr uint32_t kAllianceCategories = 0xF;

// A cooldown one step shorter, none once less than a step is left.
uint32_t CountDown(uint32_t u)
{
    // The test keeps the unsigned value from wrapping below zero. A push cooldown of 200 runs 167,
    // 134, 101, 68, 35, 2, 0, so it is over after seven updates.
    return u < 34 ? 0 : u - 33;
}

// Seconds of a tweak as whole milliseconds.
uint32_t Milliseconds(float fSeconds)
{
    // Zero and negative tweaks give 0, as a negative float must not be cast to an unsigned type.
    // Fractions of a millisecond are cut off: 1.5 seconds gives 1500.
    return fSeconds > 0.0f ? static_cast<uint32_t>(fSeconds * 1000.0f) : 0;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(PetrolBombPayload, ProjectilePayload, XEntityClass, &CLSID_PetrolBombPayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(FlameThrowerPayload, ProjectilePayload, XEntityClass, &CLSID_FlameThrowerPayload,
                         &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(PoisonPayload, ProjectilePayload, XEntityClass, &CLSID_PoisonPayload, &g_GameUnit)

// The petrol bomb ------------------------------------------------------------------

HRESULT PetrolBombPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XSUCCEEDED(hr))
        AttachTrailEffect();
    return hr;
}

// The flame thrower ----------------------------------------------------------------

bool FlameThrowerPayload::IsFiringGrubInWater()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    // Without turn stats or a grub manager the grub counts as dry, and the blob is launched in the
    // normal way.
    if (!pTurn || !pGrubs)
        return false;
    const Grub* pGrub = pGrubs->GetGrubByIndex(static_cast<int32_t>(pTurn->GetGrubIndex()));
    return pGrub && pGrub->TestA(kGrubA_InWater);
}

HRESULT FlameThrowerPayload::Activate(const PayloadDrop& rDrop)
{
    // Asked before the base's Activate, so that a fizzled blob is never brought into play. The
    // result is still S_OK, since the shot itself was carried out.
    if (IsFiringGrubInWater())
    {
        // Clears the energy and cooldowns of an earlier life, which would otherwise stay in the
        // snapshot.
        m_Fd = FlameData{};
        FizzleInWater();
        // Nothing comes into play, but the firing gadget counts its blobs:
        // it hears of this one as fired and gone at once.
        if (rDrop.m_pWatcher)
        {
            PayloadWatcher& rWatcher = rDrop.m_pWatcher->GetWatcher();
            rWatcher.OnPayloadDeployed(static_cast<int32_t>(GetPayloadHandle()));
            rWatcher.OnPayloadFinished(static_cast<int32_t>(GetPayloadHandle()));
        }
        return S_OK;
    }
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Both cooldowns start at 0, so the first touch can push and burn at once.
    m_Fd.m_Energy = GameOptions::GetFlameInitialEnergy();
    m_Fd.m_PushCooldown = 0;
    m_Fd.m_BurnCooldown = 0;
    AttachTrailEffect();
    return hr;
}

void FlameThrowerPayload::PlaySteamAt(float x, float y)
{
    // Steam is only for show, so the computer player's simulation goes without it.
    if (IsSimulating())
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->PlayTransientEffect(kSteamEffect, x, y, 0.0f);
}

void FlameThrowerPayload::FizzleInWater()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    Grub* pGrub = pTurn && pGrubs ? pGrubs->GetGrubByIndex(static_cast<int32_t>(pTurn->GetGrubIndex())) : nullptr;
    if (!pGrub || !pGrub->GetAvatar().IsValid())
        return;
    float afDirection[3] = {0.0f, 0.0f, 0.0f};
    float afOffset[3] = {0.0f, 0.0f, 0.0f};
    const GadgetMan* pGadgets = GadgetMan::GetInstance();
    const AimAngleHelper* pAim = pGadgets ? pGadgets->GetAimAngleHelper() : nullptr;
    // If there are no grub stats, direction and offset stay zero and the steam appears at the
    // grub's own position.
    if (const GrubStats* pStats = GrubStats::FindInstance())
        pStats->GetLaunchPoint(afDirection, pGrub->GetGrubIndex(), kEquip_FlameThrower, pGrub->GetFacing(),
                               pAim ? pAim->GetCurrentWedgeAngle() : 0.0f, afOffset);
    const XVector2f p = pGrub->GetAvatar().GetAvatar().m_vPos;
    // The nozzle is the grub's position plus the launch offset, then three units along the aim: x
    // 100, offset 2 and direction 1 give 105.
    PlaySteamAt(p.x + afOffset[0] + kSteamReach * afDirection[0], p.y + afOffset[1] + kSteamReach * afDirection[1]);
}

int32_t FlameThrowerPayload::LogicalUpdate(uint32_t uTime)
{
    // A blob that fizzled at the nozzle never came into play.
    if (!IsInPlay())
        return 33;
    ProjectilePayload::LogicalUpdate(uTime);
    // CountDown takes off 33, the same step this method returns, so the two values must agree for
    // the cooldowns to last their milliseconds.
    m_Fd.m_PushCooldown = CountDown(m_Fd.m_PushCooldown);
    m_Fd.m_BurnCooldown = CountDown(m_Fd.m_BurnCooldown);
    // Being in play is asked again because the base's update above can have ended the blob's life;
    // it must not be removed twice.
    if (IsInPlay() && IsWet())
    {
        const XVector2f p = GetAvatarPosition();
        PlaySteamAt(p.x, p.y);
        RemoveFromPlay();
    }
    return 33;
}

void FlameThrowerPayload::OnContact(const PhysicsInteraction& rContact)
{
    switch (ContactCategory(rContact))
    {
    case kCat_Grub: {
        const bool bPush = m_Fd.m_PushCooldown == 0;
        // The push cooldown starts before BurnGrub is called, so a touch on a target without
        // health uses up the push as well.
        if (bPush)
            m_Fd.m_PushCooldown = kPushCooldown;
        const bool bBurn = m_Fd.m_BurnCooldown == 0;
        // Between a push and a burn there is nothing to tell the grub.
        if ((!bBurn && !bPush) || !BurnGrub(rContact, bBurn, bPush))
            return;
        // Taken before the energy drops: at 1 this burn is the last and the blob leaves play with
        // 0, at 2 it goes on with 1. A push alone has already returned above, because BurnGrub
        // answers true only when damage was dealt, so it costs no energy.
        const bool bSpent = m_Fd.m_Energy <= 1;
        --m_Fd.m_Energy;
        m_Fd.m_BurnCooldown = kBurnCooldown;
        if (bSpent)
            RemoveFromPlay();
        return;
    }
    case kCat_ActiveGrub:
        // The grub holding the flame thrower is never burnt by it.
        return;
    default:
        ProjectilePayload::OnContact(rContact);
        return;
    }
}

bool FlameThrowerPayload::BurnGrub(const PhysicsInteraction& rContact, bool bBurn, bool bPush)
{
    PhysicalEntity* pTarget = rContact.m_B.IsValid() ? rContact.m_B.GetEntity() : nullptr;
    // Returning here, before the story is opened, leaves nothing to close or release.
    if (!pTarget || pTarget->GetHealth() == 0)
        return false;
    const float fOwnVx = GetAvatar().IsValid() ? GetAvatar().GetAvatar().m_vVel.x : 0.0f;
    const float fTargetVx = rContact.m_B.GetAvatar().m_vVel.x;
    // The push follows the blob's own sideways speed. If the blob is nearly still, it follows the
    // target's speed, and if both are still, a facing of 1 gives the negative side. Blob at -5
    // gives -0.34; blob at 0 and target at 2 give 0.34; both at 0 with facing 1 give -0.34.
    float fAcross = kPushAcross;
    if (fOwnVx < -kStill)
        fAcross = -kPushAcross;
    else if (fOwnVx <= kStill && (fTargetVx < -kStill || (fTargetVx <= kStill && pTarget->GetFacing() == 1)))
        fAcross = -kPushAcross;
    const float fDamage = bBurn ? static_cast<float>(GameOptions::GetFlameObjectDamage()) : 0.0f;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    // The new story starts from the payload's base story, and the words and values are added
    // between Open and Close. Both values are written even when one of them is 0, as in a push
    // without a burn.
    rStory.Open(pHelper, BaseStory());
    rStory.AppendWords(pHelper, "Source Flame");
    rStory.AddValue(pHelper, "Damage-Fire", fDamage);
    rStory.AddValue(pHelper, "Push-Force", bPush ? GameOptions::GetFlameObjectPush() : 0.0f);
    rStory.AddValue(pHelper, "Push-Delta-x", fAcross);
    rStory.AddValue(pHelper, "Push-Delta-y", kPushUp);
    const uint32_t uStory = rStory.Close(pHelper);
    AvatarHandle other = rContact.m_B;
    other.DeliverStory(uStory);
    rStory.Release(uStory);
    // Tells OnContact whether to spend energy. A push alone has damage 0 and so counts as no burn,
    // although its story was delivered.
    return fDamage > 0.0f;
}

void FlameThrowerPayload::OnEnterWater()
{
    const XVector2f p = GetAvatarPosition();
    PlaySteamAt(p.x, p.y);
}

// The fan carries the energy the blob has left, where the plain explosion's
// takes the flames' own.
void FlameThrowerPayload::SpawnFire()
{
    // A blob with no energy left bursts without flames.
    if (m_Fd.m_Energy >= 1)
        SpawnFireFan(m_Fd.m_Energy);
}

uint32_t FlameThrowerPayload::SaveData(uint8_t* pDest)
{
    // The pointer moves on with each field, so the base's block starts right after these 12 bytes.
    uint8_t* p = pDest;
    PutField(p, m_Fd.m_PushCooldown);
    PutField(p, m_Fd.m_BurnCooldown);
    PutField(p, m_Fd.m_Energy);
    return kOwnSize + ProjectilePayload::SaveData(p);
}

uint32_t FlameThrowerPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Fd.m_PushCooldown);
    GetField(p, m_Fd.m_BurnCooldown);
    GetField(p, m_Fd.m_Energy);
    return kOwnSize + ProjectilePayload::LoadData(p);
}

void FlameThrowerPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    // Registers the three words as one range. This relies on FlameData holding nothing else, which
    // its size assertion guards; a new field needs kOwnSize, SaveData and LoadData changed too.
    Property::Register(&m_Fd, reinterpret_cast<const uint8_t*>(&m_Fd) + kOwnSize);
}

// Poison -----------------------------------------------------------------------------

void PoisonPayload::Initialise()
{
    ProjectilePayload::Initialise();
    // Set directly and not through ChangeState, which would also act on the cloud's handle.
    m_Pd.m_State = kState_Finished;
    m_Pd.m_Timer = 0;
}

void PoisonPayload::ChangeState(uint32_t uState)
{
    AvatarHandle& c = m_Pd.m_Cloud;
    switch (uState)
    {
    case kState_Arming:
        // The one timer serves both states: entering a state overwrites whatever time was left
        // from the one before.
        m_Pd.m_Timer = Milliseconds(ReadFloat("ActivationDelay"));
        break;
    case kState_Cloud:
        if (c.IsValid())
        {
            const XVector2f p = GetAvatarPosition();
            PhysicsAvatar& a = c.GetAvatar();
            // The cloud was created where the pellet was activated, and the pellet has moved
            // since. Current and next position are set together so that the jump does not look
            // like movement, and the broadphase is told because the position was written directly.
            a.m_vPos = a.m_vNewPos = p;
            c.Enable();
            if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
                pPhysics->UpdateBroadphase(c.GetIdent());
        }
        m_Pd.m_Timer = Milliseconds(ReadFloat("LifeTime"));
        break;
    case kState_Finished:
        // The test allows finishing without a cloud, as when the payload is removed before it ever
        // had one.
        if (c.IsValid())
            c.Destroy();
        break;
    default:
        QOR_CHECK(false, "PoisonPayload : Unhandled state in ChangeState()");
        break;
    }
    // Stored last, after the work of entering the state is done.
    m_Pd.m_State = uState;
}

HRESULT PoisonPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    AvatarHandle& h = GetAvatar();
    h.SetMomentOfInertia(-1.0f);
    h.SetSensor("PoisonPayloadSensor");
    h.SetCategoryBitsA(kPelletCollisions);
    h.SetCategoryBitsB(0);

    // A cloud left from an earlier life would be lost with its handle.
    AvatarHandle& c = m_Pd.m_Cloud;
    if (c.IsValid())
        c.Destroy();
    c.Create(kAS_Circle, -1);
    if (c.IsValid())
    {
        c.SetAngle(0.0f);
        c.SetMomentOfInertia(-1.0f);
        c.SetRadius(ReadFloat("PoisonRadius"));
        c.SetSensor("TriggerSensor");
        c.ClearCategoryBits(~0u);
        // The alliance bits are set after the classifying, so that they have the last word on what
        // the cloud overlaps.
        Postmaster::ClassifyAvatar("<Trigger>", c);
        // Grubs pass through the cloud and only leave interactions.
        c.SetCategoryBitsB(kAllianceCategories);
        // The cloud exists from activation on but stays switched off while the pellet arms;
        // entering kState_Cloud enables it.
        c.Disable();
        c.SetFlags(kAF_Flag2);
        c.SetPosition(h.GetAvatar().m_vPos);
    }
    QOR_CHECK(c.GetIdent() != kPAI_Invalid, "m_uIdent != kPAI_Invalid");
    ChangeState(kState_Arming);
    AttachTrailEffect();
    // Forgets the last noted turn, so a pellet used again can be logged even within the same turn.
    m_uPoisonNotedTurn = ~0u;
    return hr;
}

int32_t PoisonPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    if (!IsInPlay())
        return 33;
    // A delay of 0.1 seconds runs 100, 67, 34, 1, 0, so the cloud opens in the fourth update.
    // ChangeState then sets the timer to the life time, and the first cloud pass follows in that
    // same update without counting it down.
    m_Pd.m_Timer = CountDown(m_Pd.m_Timer);
    if (m_Pd.m_State == kState_Arming && m_Pd.m_Timer == 0)
        ChangeState(kState_Cloud);
    if (m_Pd.m_State == kState_Cloud)
        PoisonCloudPass();
    return 33;
}

void PoisonPayload::PoisonCloudPass()
{
    // The mask's id is looked up once and shared by all pellets.
    static const uint32_t s_uMask = Postmaster_MaskTypeId("TriggerSensorMask");
    AvatarHandle& c = m_Pd.m_Cloud;
    PhysicsInteraction r;
    // The handle is tested in each round, because delivering a story runs other code between two
    // interactions.
    while (c.IsValid() && c.PopInteraction(r))
    {
        // Categories 0 to 3 are the alliances; a higher one is no grub to poison, and the
        // interaction is dropped.
        if (!r.m_A.IsValid() || !r.m_B.IsValid() || c.GetCategoryAs(r.m_B.GetIdent(), s_uMask) > 3)
            continue;
        const uint32_t uStory = AddWords(GetStoryID(), "Poisonous");
        AvatarHandle grub = r.m_B;
        grub.DeliverStory(uStory);
        // Each grub gets a story of its own, made from the payload's story plus one word, so each
        // one is released inside the loop.
        GetStoryHooks().Release(uStory);
        NoteOncePerTurn(m_uPoisonNotedTurn, "PoisonCloud poisons");
    }
    if (c.IsValid())
    {
        const XVector2f p = GetAvatarPosition();
        PhysicsAvatar& a = c.GetAvatar();
        // Done after the interactions are used up, since those belong to the cloud's earlier
        // position.
        a.m_vPos = a.m_vNewPos = p;
        if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            pPhysics->UpdateBroadphase(c.GetIdent());
    }
    // Comes last because removal destroys the cloud that the lines above work on.
    if (m_Pd.m_Timer == 0)
        RemoveFromPlay();
}

void PoisonPayload::RemoveFromPlay()
{
    // The cloud is a separate avatar, so it has to be destroyed here; otherwise it would outlast
    // the pellet whichever way that left play.
    ChangeState(kState_Finished);
    ProjectilePayload::RemoveFromPlay();
}

uint32_t PoisonPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // The handle as its slot (the two bytes after it zero) and key.
    PutField(p, static_cast<uint32_t>(m_Pd.m_Cloud.GetIdent()));
    // The slot, widened to 32 bits, and the key together fill the bytes of an AvatarHandle, which
    // LoadData copies back in one piece.
    PutField(p, m_Pd.m_Cloud.GetKey());
    PutField(p, m_Pd.m_State);
    PutField(p, m_Pd.m_Timer);
    return kOwnSize + ProjectilePayload::SaveData(p);
}

uint32_t PoisonPayload::LoadData(const uint8_t* pSource)
{
    // The cloud's avatar comes back with the physics; the handle is taken
    // as saved (an owning handle keeps its key of 0), not through a copy.
    std::memcpy(static_cast<void*>(&m_Pd.m_Cloud), pSource, sizeof(AvatarHandle));
    // Starts behind the handle's bytes; state and timer follow in the order SaveData wrote them.
    const uint8_t* p = pSource + sizeof(AvatarHandle);
    GetField(p, m_Pd.m_State);
    GetField(p, m_Pd.m_Timer);
    return kOwnSize + ProjectilePayload::LoadData(p);
}

void PoisonPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    // The range covers the cloud's handle, the state and the timer. The noted turn lies outside it
    // and is not put back with them.
    Property::Register(&m_Pd, reinterpret_cast<const uint8_t*>(&m_Pd) + kOwnSize);
}
