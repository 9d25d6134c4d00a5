/*
 * Puts the barrel into play on top of the base payload's activation and decides, step by step,
 * when it blows up. LogicalUpdate runs the base's step, applies pending damage, then tests health
 * and after it the fuse set by LightFuse; either one ends in Explode followed by RemoveFromPlay.
 * The lit word and the fuse end are the state these methods share, and both are saved ahead of the
 * base's block.
 */
#include "grubs/Payloads/Barrel.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/FlameMan.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
constexpr GUID CLSID_Barrel = GetPayloadClassId(kPayload_Barrel);

// The barrel sensor's four categories ("Gravestone", "Obstacle", "Payload",
// "Destroy") all collide.
constexpr uint32_t kBarrelCategories = 0xF;
enum : uint32_t
{
    kBarrelCat_Gravestone = 0,
    kBarrelCat_Obstacle = 1,
    kBarrelCat_Payload = 2,
};
constexpr uint32_t kAvatarFlag_Barrel = 0x2;
constexpr float kRestThreshold = 0.003f;

using namespace PayloadCommon;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(Barrel, BasePayload, XEntityClass, &CLSID_Barrel, &g_GameUnit)

void Barrel::Initialise()
{
    BasePayload::Initialise();
    m_nLit = 0;
    m_uFuseEnd = 0;
}

HRESULT Barrel::Activate(const PayloadDrop& rDrop)
{
    // The base goes first because it creates the avatar and fills in the general payload settings,
    // which the lines below then replace with the barrel's own. If it fails there may be no avatar
    // to configure.
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // The base leaves the third angle at -pi/2; zeros replace it.
    m_afOrientation[0] = m_afOrientation[1] = m_afOrientation[2] = 0.0f;
    AvatarHandle& h = GetAvatar();
    h.SetSensor("BarrelSensor");
    h.ClearCategoryBits(~0u);
    h.SetCategoryBitsA(kBarrelCategories);
    h.GetAvatar().SetVelocity({0.0f, 0.0f});
    h.SetFlags(kAvatarFlag_Barrel);
    // A barrel stands upright: nothing turns it.
    h.SetMomentOfInertia(-1.0f);
    h.SetRestThreshold(kRestThreshold);
    // The base may have registered an activity and set a hard time-out from the drop and the
    // tweaks. Both are dropped here, so a standing barrel holds no activity and does not expire.
    EndActivity();
    CancelHardTimeOut();
    SetHealth(1);
    m_nLit = 0;
    m_uFuseEnd = 0;
    return hr;
}

HRESULT Barrel::CompleteRandomDrop(PayloadDrop& rDrop)
{
    // Only the record changes, so this has to happen before Activate reads the position: a point
    // at y = 100 stands the barrel at 105.
    rDrop.m_Position[1] += kRandomLift;
    return S_OK;
}

int32_t Barrel::LogicalUpdate(uint32_t uTime)
{
    BasePayload::LogicalUpdate(uTime);
    // The base's step can itself take the barrel out of play.
    if (!IsInPlay())
        return 33;
    ApplyPendingDamage();
    if (GetHealth() <= 0)
    {
        // Explode reads the avatar's position and RemoveFromPlay destroys the avatar, so the order
        // matters.
        Explode();
        RemoveFromPlay();
        return 33;
    }
    if (m_nLit && uTime >= m_uFuseEnd)
    {
        if (GetAvatar().IsValid())
        {
            Explode();
            RemoveFromPlay();
        }
        m_uFuseEnd = 0;
    }
    return 33;
}

void Barrel::LightFuse()
{
    if (m_nLit)
        return;
    // Lit at 10000, the barrel blows at 12500, or at 10625 in a simulation.
    m_uFuseEnd = GameTime() + (IsSimulating() ? kSimulatedFuseTime : kFuseTime);
    m_nLit = 1;
}

void Barrel::Explode()
{
    const XVector2f p = GetAvatarPosition();
    // The blast counts as the turn's: damage and commentary follow whoever
    // played it.
    const uint32_t uStory = AddWords(BaseStory(), "Source Script Gadget NullGadget Payload BarrelRound");
    XString effect;
    GetTweak("ExplosionEffect", effect);
    QOR_CHECK(!effect.IsEmpty(), "ExplosionEffect != 0 && \"Explosion effect name not initialised.\"");
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        const float af[2] = {p.x, p.y + kBlastRaise};
        pExplosions->Explode(af, uStory, effect, true);
    }
    GetStoryHooks().Release(uStory);
    // A simulated blast still goes through the explosion manager above; only the flames are left
    // out.
    if (IsSimulating())
        return;
    FlameMan* pFlames = FlameMan::GetInstance();
    if (!pFlames)
        return;
    const float afPosition[3] = {p.x, p.y, 0.0f};
    const float afVelocity[2] = {0.0f, 0.0f};
    pFlames->SpawnFlameFan(GameOptions::GetNumFireFromBarrels(), afPosition, afVelocity,
                           GameOptions::GetLifeFireFromBarrels(), kFireSpread, -1, 0);
}

// The barrel's avatar reports through the barrel sensor, whose categories
// are not the payload sensor's: read as payload categories an obstacle
// would count as a grub it hit.
void Barrel::OnContact(const PhysicsInteraction& rContact)
{
    static const uint32_t s_uMask = Postmaster_MaskTypeId("BarrelSensorMask");
    switch (GetAvatar().GetCategoryAs(rContact.m_B.GetIdent(), s_uMask))
    {
    case kBarrelCat_Gravestone:
    case kBarrelCat_Obstacle:
    case kBarrelCat_Payload:
        CommonContactReaction(rContact);
        break;
    // The fourth category, "Destroy", ends here without a reaction.
    default:
        break;
    }
}

void Barrel::OnSettled()
{
    PlayAnim("Idle", true);
    BasePayload::OnSettled();
}

void Barrel::DescribeAsSource(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Source Barrel");
}

void Barrel::DescribeAsTarget(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Target Barrel");
}

// Snapshots --------------------------------------------------------------------

uint32_t Barrel::SaveData(uint8_t* pDest)
{
    // LoadData must read in this same order: the two words fill the first 8 bytes and the base's
    // block starts at offset 8.
    uint8_t* p = pDest;
    PutField(p, m_nLit);
    PutField(p, m_uFuseEnd);
    BasePayload::SaveData(p);
    return kSnapshotSize;
}

uint32_t Barrel::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_nLit);
    GetField(p, m_uFuseEnd);
    BasePayload::LoadData(p);
    return kSnapshotSize;
}
