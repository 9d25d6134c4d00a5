/*
 * Takes a crate from its drop to its collection or burst, and picks what a random crate holds. A
 * random drop is completed by its kind (an item from a weighted table, or an amount); Activate
 * then copies the drop into m_Cd, and LogicalUpdate steps the state kept there. Damage, water and
 * the fuse all end in Blow, while Collect leads to RemoveFromPlay once its animation is over. m_Cd
 * is also the block that snapshots save. Weapon and utility crates share one static table per
 * kind, which must be built before anything is drawn from it.
 */
#include "grubs/Payloads/CratePayload.h"

#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
constexpr GUID CLSID_CrateHealth = GetPayloadClassId(kPayload_HealthCrate);
constexpr GUID CLSID_CrateWeapon = GetPayloadClassId(kPayload_WeaponCrate);
constexpr GUID CLSID_CrateUtility = GetPayloadClassId(kPayload_UtilityCrate);
constexpr GUID CLSID_CrateCoin = GetPayloadClassId(kPayload_CoinCrate);

// The crate avatar's rest threshold and counter.
constexpr float kRestThreshold = 0.003f;
// The avatar flags of a crate in play and of a collected one.
constexpr uint32_t kAvatarFlag_Crate = 0x2;
constexpr uint32_t kAvatarFlag_Collected = 0x8;
// All six categories of the crate sensor collide.
constexpr uint32_t kCrateCategories = 0x3F;

using namespace PayloadCommon;

// The items each table kind may hold (a built-in weight of 1).
const char* const kWeaponItems[] = {
    "Bazooka",     "HomingMissile", "Grenade",      "ClusterBomb", "ScatterBomb",  "Shotgun",     "MachinePistol",
    "FlameFist",   "FlameOrb",      "Yak",          "Kamikaze",    "MegaGrenade",  "BaseballBat", "RocketYak",
    "PetrolBomb",  "NapalmStrike",  "Doomsday",     "RagingBison", "Monolith",     "BunkerBuster", "Mine",
    "Tortoise",    "Skunk",         "Mole",         "Dynamite",    "AirStrike",    "Prod",        "FlameThrower",
    "PoisonGun",   "BomberBird",    "WaterBomb",    "WaterPistol", "WaterStrike",  "CrateStrike"};
const char* const kUtilityItems[] = {"BlowTorch",  "ClimbingRope", "JetPack",         "Teleport", "PassTurn",   "Surrender",
                                     "PneumaticDrill", "Parachute", "LightningStrike", "GrubSelect", "Teleswap", "Telekinesis",
                                     "UFO",        "Wrench",       "Teleshield",      "Knockout", "StickUp"};

// Gives each listed item a weight of 1 and every other item 0. A name that does not resolve to a
// valid index trips the check and is left out, since its index would fall outside m_afWeight.
template <size_t N>
void SetWeights(CrateItemTable& rTable, const char* const (&apszItems)[N])
{
    for (float& f : rTable.m_afWeight)
        f = 0.0f;
    for (const char* pszItem : apszItems)
    {
        const int32_t e = EquipEnum::GetEquipFromName(pszItem);
        if (QOR_CHECK(0 <= e && e < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
            rTable.m_afWeight[e] = 1.0f;
    }
}

CrateItemTable MakeTable(bool bWeapon)
{
    CrateItemTable t{};
    if (bWeapon)
        SetWeights(t, kWeaponItems);
    else
        SetWeights(t, kUtilityItems);
    return t;
}

// The kind's table, built for the round if no crate of the kind has built
// it yet. A crate builds it when initialised and clears it when shut down,
// but the turn asks whether the kind has anything to give before it drops a
// crate of the kind: a table left unbuilt (its crates not yet initialised, or
// another pool's crates of the kind shut down since) answered "nothing", so
// no crate of the kind ever dropped.
CrateItemTable& Built(CrateItemTable& rTable)
{
    if (!rTable.m_bBuilt)
        rTable.Build();
    return rTable;
}

// Completes a drop with one random draw. It returns S_OK even when no item is enabled, and the
// contents are then 0, so HasAnyItem is the way to find out beforehand.
HRESULT PickFromTable(CrateItemTable& rTable, PayloadDrop& rDrop)
{
    rDrop.m_Contents = rTable.Pick(QorLogicRandFloat());
    rDrop.m_Quantity = 1;
    rDrop.m_Position[1] += CratePayload::kRandomLift;
    return S_OK;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(CratePayload, BasePayload, XEntityClass, &CLSID_CratePayload, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateHealth, CratePayload, XEntityClass, &CLSID_CrateHealth, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateWeapon, CratePayload, XEntityClass, &CLSID_CrateWeapon, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateUtility, CratePayload, XEntityClass, &CLSID_CrateUtility, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CrateCoin, CratePayload, XEntityClass, &CLSID_CrateCoin, &g_GameUnit)

// The item table ----------------------------------------------------------------

void CrateItemTable::Build()
{
    m_fTotal = 0.0f;
    const bool bCavern = LandGen::IsCavern();
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        bool bEnabled = m_afWeight[e] != 0.0f;
        if (bEnabled && bCavern)
        {
            bool bInCave = true;
            if (const Script::Datum* pItem = EquipData::GetDatum(e))
                Script::ToBool(pItem, "?CanHoldInCave", &bInCave);
            bEnabled = bInCave;
        }
        // With no current round (a negative index) these tests are skipped, and weight and cavern
        // alone decide. The ammo test looks at team 0 only.
        if (bEnabled && nRound >= 0)
        {
            const uint32_t uRound = static_cast<uint32_t>(nRound);
            bEnabled = MatchSpec::GetRoundTeamEquipAmmo(uRound, 0, e) != 255 && MatchSpec::IsRoundEquipEnabled(uRound, e);
        }
        m_abEnabled[e] = bEnabled;
        if (bEnabled)
            m_fTotal += m_afWeight[e];
        // A running sum over the enabled items: if only items 3, 7 and 9 are enabled with weight
        // 1, they get 1, 2 and 3, and m_fTotal is 3. A disabled item gets 0, and Pick skips it by
        // its flag.
        m_afCumulative[e] = bEnabled ? m_fTotal : 0.0f;
    }
    m_bBuilt = true;
}

// Scales the draw to the total and takes the first enabled item whose running sum exceeds it, so
// an item's chance is its weight over m_fTotal. With sums of 1, 2 and 3 for items 3, 7 and 9, a
// draw of 0.5 gives r = 1.5 and so item 7.
int32_t CrateItemTable::Pick(float fDraw) const
{
    const float r = fDraw * m_fTotal;
    int32_t nLast = 0;
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        if (!m_abEnabled[e])
            continue;
        if (m_afCumulative[e] > r)
            return e;
        nLast = e;
    }
    // Reached when r is not below the last sum, as with a draw of 1.0: the last enabled item is
    // given rather than none. With nothing enabled nLast is still 0.
    return nLast;
}

bool CrateItemTable::HasAnyItem() const
{
    // An unbuilt table answers false whatever its weights are, which is why the static HasAnyItem
    // of each kind goes through Built first.
    if (!m_bBuilt)
        return false;
    for (int32_t e = 0; e < kEquip_Max; ++e)
        if (m_abEnabled[e] && m_afCumulative[e] > 0.0f)
            return true;
    return false;
}

// The crate ----------------------------------------------------------------------

void CratePayload::Initialise()
{
    BasePayload::Initialise();
    std::memset(static_cast<void*>(&m_Cd), 0, sizeof(m_Cd));
    m_Cd.m_State = kState_Idle;
}

int32_t CratePayload::LogicalUpdate(uint32_t uTime)
{
    BasePayload::LogicalUpdate(uTime);
    if (!IsInPlay())
        return 33;
    AvatarHandle& h = GetAvatar();
    // Heights grow upwards here, so this is a crate moving up. It gets full gravity back, even one
    // still hanging at factor 0 in its teleport wait.
    if (h.IsValid() && h.GetAvatar().m_vVel.y > 0.0f)
        SetGravityFactor(1.0f);
    // Damage is taken off before the health test, so a hit bursts the crate in this same update.
    // An invincible crate skips the step.
    if (!IsInvincible())
        ApplyPendingDamage();
    // Activate sets the health to 1, so a single point of damage is enough. A non-zero
    // m_Reserved[3] holds off this burst and the water bursts here and in OnEnterWater.
    if (GetHealth() <= 0 && m_Cd.m_Reserved[3] == 0)
    {
        Blow();
        return 33;
    }
    if (m_Cd.m_DragTimer != 0 && m_Cd.m_DragTimer > uTime)
    {
        if (h.IsValid())
            h.SetDrag(kDrag);
        m_Cd.m_DragTimer = 0;
    }
    // A crate does not sink: it bursts on reaching the water, invincible or
    // not.
    BaseTurnStats* pStats = BaseTurnStats::GetInstance();
    if (h.IsValid() && pStats && pStats->GetWaterLevel() > h.GetAvatar().m_vPos.y && m_Cd.m_Reserved[3] == 0)
    {
        Blow();
        return 33;
    }
    switch (m_Cd.m_State)
    {
    case kState_Collected:
        UpdateCollected(uTime);
        break;
    case kState_TeleportWait: {
        float fDelay = 0.0f;
        GetTweak("PreTeleportDelay", fDelay);
        // Both teleport delays count from m_AppearTime, the drop's time, and not from the change
        // of state. With delays of 1 and 3 seconds and an appear time of 5000, the crate shows
        // after 6000 and turns idle after 8000, about 2 seconds later.
        if (uTime > m_Cd.m_AppearTime + static_cast<uint32_t>(fDelay * 1000.0f))
        {
            m_Cd.m_State = kState_TeleportAppear;
            SetGravityFactor(1.0f);
            SetMeshVisible(true);
            PlayAnim("Idle", true);
        }
        break;
    }
    case kState_TeleportAppear: {
        float fDelay = 0.0f;
        GetTweak("PostTeleportDelay", fDelay);
        if (uTime > m_Cd.m_AppearTime + static_cast<uint32_t>(fDelay * 1000.0f))
        {
            // OnSettled leaves the activity open during a teleport, so it is ended here; a crate
            // that settled before this point would otherwise still hold it.
            EndActivity();
            m_Cd.m_State = kState_Idle;
            m_Cd.m_DragTimer = uTime + kDragDelay;
        }
        break;
    }
    case kState_FuseLit:
        if (uTime >= m_Cd.m_ExplodeTime)
        {
            if (h.IsValid())
                Blow();
            m_Cd.m_ExplodeTime = 0;
        }
        break;
    default:
        break;
    }
    return 33;
}

void CratePayload::Blow()
{
    Explode();
    RemoveFromPlay();
}

void CratePayload::LightFuse()
{
    if (m_Cd.m_State == kState_FuseLit)
        return;
    // A fuse lit at 10000 is due at 12500; a second hit at 11000 returns above and leaves that
    // time alone.
    m_Cd.m_ExplodeTime = GameTime() + kFuseTime;
    m_Cd.m_State = kState_FuseLit;
}

// Snapshots --------------------------------------------------------------------

uint32_t CratePayload::SaveData(uint8_t* pDest)
{
    BasePayload::SaveData(pDest);
    // The crate's block follows the base's data, and LoadData reads it at the same offset, so the
    // two have to change together.
    std::memcpy(pDest + BasePayload::kSnapshotSize, &m_Cd, kCrateDataSize);
    return kSnapshotSize;
}

uint32_t CratePayload::LoadData(const uint8_t* pSource)
{
    BasePayload::LoadData(pSource);
    std::memcpy(&m_Cd, pSource + BasePayload::kSnapshotSize, kCrateDataSize);
    return kSnapshotSize;
}

void CratePayload::RegisterProperties()
{
    BasePayload::RegisterProperties();
    Property::Register(&m_Cd, reinterpret_cast<const uint8_t*>(&m_Cd) + sizeof(m_Cd));
}

void CratePayload::DescribeAsSource(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Source Crate");
}

void CratePayload::DescribeAsTarget(StoryHelper* pHelper)
{
    AppendStoryWords(pHelper, "Target Crate");
}

// Activation -------------------------------------------------------------------

HRESULT CratePayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = BasePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    m_afOrientation[0] = m_afOrientation[1] = m_afOrientation[2] = 0.0f;
    AvatarHandle& h = GetAvatar();
    const XVector2f p{rDrop.m_Position[0], rDrop.m_Position[1]};
    h.SetDescriptor("Crate");
    h.SetSensor("CrateSensor");
    h.ClearCategoryBits(~0u);
    h.SetCategoryBitsA(kCrateCategories);
    h.GetAvatar().SetVelocity({0.0f, 0.0f});
    h.SetFlags(kAvatarFlag_Crate);
    h.SetPosition(p);
    h.SetRestThreshold(kRestThreshold);
    m_Cd.m_Contents = static_cast<uint32_t>(rDrop.m_Contents);
    m_Cd.m_Quantity = rDrop.m_Quantity;
    m_Cd.m_BoobyTrapped = rDrop.m_BoobyTrapped;
    m_Cd.m_Invincible = rDrop.m_Invincible;
    m_Cd.m_TeamSpecific = rDrop.m_TeamSpecific;
    m_Cd.m_OwnerTeam = rDrop.m_Team;
    m_Cd.m_ExplodeTime = 0;
    m_Cd.m_Collected = 0;
    m_Cd.m_DragTimer = 0;
    m_Cd.m_AppearTime = rDrop.m_Time;
    // A crate not dropped by plane teleports in: it hangs hidden at zero gravity until
    // LogicalUpdate shows it. A plane's crate is visible at once and has its drag from the start.
    if (!rDrop.m_DroppedByPlane)
    {
        m_Cd.m_State = kState_TeleportWait;
        if (!IsSimulating())
        {
            if (EffectsMan* pEffects = EffectsMan::GetInstance())
                pEffects->PlayTransientEffect("TeleSwapperFireFX", p.x, p.y, 0.0f);
            SoundMan::PlaySoundAt("Fendle/Utilities/CrateAppear", p.x, p.y, 0, nullptr, nullptr);
        }
        SetMeshVisible(false);
        SetGravityFactor(0.0f);
    }
    else
    {
        m_Cd.m_State = kState_Idle;
        PlayAnim("Idle", true);
        h.SetDrag(kDrag);
    }
    CancelHardTimeOut();
    SetHealth(1);
    return hr;
}

HRESULT CratePayload::CompleteRandomDrop(PayloadDrop& rDrop)
{
    rDrop.m_Position[1] += kRandomLift;
    return S_OK;
}

void CratePayload::Explode()
{
    // A destroyed crate is counted too, under kCrate_Any, for the grub index that the turn stats
    // give. Simulated runs are left out so that they do not change the tally.
    if (!IsSimulating())
        if (BaseTurnStats* pStats = BaseTurnStats::GetInstance())
            GetTallyMan().CountCrateCollected(static_cast<int32_t>(pStats->GetGrubIndex()), TallyManHooks::kCrate_Any);
    BasePayload::Explode();
}

void CratePayload::OnEnterWater()
{
    if (m_Cd.m_Reserved[3] != 0)
        return;
    m_Ld.m_Flags &= uint8_t(~kFlag_BelowWater);
    Blow();
}

void CratePayload::OnSettled()
{
    BasePayload::OnSettled();
    if (m_Cd.m_State != kState_TeleportWait && m_Cd.m_State != kState_TeleportAppear)
        EndActivity();
}

// Collection -------------------------------------------------------------------

void CratePayload::Collect()
{
    // Collect only starts the end: it disables the avatar, and MarkCollected switches the state,
    // after which LogicalUpdate calls UpdateCollected until the animation is over. The contents
    // are not handed out here.
    m_Cd.m_Collected = 1;
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        h.Disable();
        h.SetFlags(kAvatarFlag_Collected);
    }
    PlayAnim("Collect", false);
    if (!IsSimulating())
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            const XVector2f p = GetAvatarPosition();
            pEffects->PlayTransientEffect("CrateFX", p.x, p.y, 0.0f);
        }
    MarkCollected();
}

void CratePayload::UpdateCollected(uint32_t uNow)
{
    if (!IsInPlay())
        return;
    // The crate stays while the clip has time left. Without a mesh, or without a "Collect" clip,
    // it goes at the first update.
    if (BaseMesh* pMesh = GetMesh())
    {
        const int32_t nClip = pMesh->FindAnim("Collect");
        if (nClip >= 0 && pMesh->IsAnimPlaying(nClip) && pMesh->GetAnimTimeLeft(nClip) > 0.0f)
            return;
    }
    RemoveFromPlay();
}

void CratePayload::MarkCollected()
{
    m_Cd.m_State = kState_Collected;
    EndActivity();
}

// The kinds ----------------------------------------------------------------------

CrateItemTable& CrateWeapon::GetTable()
{
    static CrateItemTable s_Table = MakeTable(true);
    return s_Table;
}

void CrateWeapon::Initialise()
{
    CratePayload::Initialise();
    if (!GetTable().m_bBuilt)
        GetTable().Build();
}

void CrateWeapon::Shutdown()
{
    // Only the flag is cleared. The old sums stay in the shared table until the next Build, so a
    // reader has to go through Built or test m_bBuilt first.
    GetTable().m_bBuilt = false;
    CratePayload::Shutdown();
}

HRESULT CrateWeapon::CompleteRandomDrop(PayloadDrop& rDrop)
{
    return PickFromTable(Built(GetTable()), rDrop);
}

bool CrateWeapon::HasAnyItem()
{
    return Built(GetTable()).HasAnyItem();
}

CrateItemTable& CrateUtility::GetTable()
{
    static CrateItemTable s_Table = MakeTable(false);
    return s_Table;
}

void CrateUtility::Initialise()
{
    CratePayload::Initialise();
    if (!GetTable().m_bBuilt)
        GetTable().Build();
}

void CrateUtility::Shutdown()
{
    GetTable().m_bBuilt = false;
    CratePayload::Shutdown();
}

HRESULT CrateUtility::CompleteRandomDrop(PayloadDrop& rDrop)
{
    return PickFromTable(Built(GetTable()), rDrop);
}

bool CrateUtility::HasAnyItem()
{
    return Built(GetTable()).HasAnyItem();
}

HRESULT CrateHealth::CompleteRandomDrop(PayloadDrop& rDrop)
{
    rDrop.m_Contents = 0;
    rDrop.m_Quantity = MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundHealthInCrate() : 0u;
    rDrop.m_Position[1] += kRandomLift;
    return S_OK;
}

HRESULT CrateCoin::CompleteRandomDrop(PayloadDrop& rDrop)
{
    rDrop.m_Contents = 0;
    rDrop.m_Quantity = kCoins;
    rDrop.m_Position[1] += kRandomLift;
    return S_OK;
}
