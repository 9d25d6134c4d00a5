/*
 * Resolves the gadgets' plain slot-and-key avatars into physics handles on each call, and supplies
 * the strike hooks' defaults on top of the game's managers. A call that takes such an avatar looks
 * it up afresh through Handle, so one that has gone stale leads to a neutral result or to no
 * action. PopInteraction also keeps its record in file-wide state that PassToSoundBot reads later,
 * so an impact sound has to be passed on before the next pop. Several hook defaults simply forward
 * to the StrikeWorld functions, so both routes give the same answer while the defaults are
 * installed.
 */
#include "grubs/Gadgets/StrikeWorld.h"

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/SoundInteractionBot.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/BaseEntity.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
StrikeHooks g_DefaultStrikeHooks;
// Never null: SetStrikeHooks swaps a null argument for the default object, which lets
// GetStrikeHooks dereference it unchecked.
StrikeHooks* g_pStrikeHooks = &g_DefaultStrikeHooks;
// The interaction most recently popped, for the sound interaction bot.
PhysicsInteraction g_LastInteraction{};
// Set by the first successful pop and not reset afterwards, so the last record stays available
// until another pop replaces it.
bool g_bHaveLast = false;

// A non-owning physics handle for the slot (the owner's key 0 becomes the
// slot's current key), or an empty one when the slot is gone.
AvatarHandle Handle(const StrikeAvatar& a)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    // The slot is range-checked before GetKey and GetAvatar use it as a table index; 0xFFFF is the
    // empty avatar.
    if (!pMan || a.m_Index == 0xFFFF || a.m_Index >= AVATARS_MAX)
        return AvatarHandle();
    const uint32_t uKey = pMan->GetKey(a.m_Index);
    // A reference is good only while its key matches the slot's. One taken with key 7 stops
    // resolving as soon as the slot's key reads 8, even if another avatar now lives there.
    if (a.m_Key != 0 && a.m_Key != uKey)
        return AvatarHandle();
    // An owner's key 0 has nothing to compare with, so the slot's in-use flag decides instead.
    if (a.m_Key == 0 && !(pMan->GetAvatar(a.m_Index).m_uFlags & kAF_InUse))
        return AvatarHandle();
    // The result carries the slot's real key, not 0, so this temporary does not pass for the owner
    // when it goes out of scope.
    return AvatarHandle(a.m_Index, uKey);
}

StrikeAvatar FromHandle(const AvatarHandle& h)
{
    StrikeAvatar a;
    a.m_Index = h.GetIdent();
    a.m_Key = h.GetKey();
    return a;
}
} // namespace

StrikeHooks* SetStrikeHooks(StrikeHooks* pHooks)
{
    // The default object is reported as null, so a caller can pass the returned pointer straight
    // back to SetStrikeHooks and restore what was there, defaults included.
    StrikeHooks* pOld = g_pStrikeHooks == &g_DefaultStrikeHooks ? nullptr : g_pStrikeHooks;
    g_pStrikeHooks = pHooks ? pHooks : &g_DefaultStrikeHooks;
    return pOld;
}

StrikeHooks& GetStrikeHooks() { return *g_pStrikeHooks; }

float StrikeHooks::GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault)
{
    return GrubStats::FindClassValue(GrubIdent, pszName, fDefault);
}

void StrikeHooks::PlaySound(const char* pszName, float x, float y) { StrikeWorld::PlaySoundAt(pszName, x, y); }

void StrikeHooks::PlayEffect(const char* pszName, float x, float y) { StrikeWorld::PlayEffectAt(pszName, x, y); }

int32_t StrikeHooks::GetGrubOfAvatar(uint16_t AvatarIndex) { return StrikeWorld::FindGrubOfAvatar(AvatarIndex); }

void StrikeHooks::SetGrubFalling(int32_t GrubIdent)
{
    if (Grub* pGrub = GrubMan::FindRoundGrub(GrubIdent))
        pGrub->ChangeState(kGrubState_Falling);
}

bool StrikeHooks::IsGrubShielded(int32_t GrubIdent)
{
    const Grub* pGrub = GrubMan::FindRoundGrub(GrubIdent);
    return pGrub && pGrub->IsInvulnerable();
}

void StrikeHooks::ShieldGrub(int32_t GrubIdent)
{
    Grub* pGrub = GrubMan::FindRoundGrub(GrubIdent);
    if (!pGrub)
        return;
    // The flag is set before the poser is looked up, so a grub without a poser is still shielded
    // and only lacks the visible effect.
    pGrub->SetInvulnerable(true);
    if (GrubPoser* pPoser = GrubMan::FindRoundPoser(GrubIdent))
    {
        const PhysicsAvatar& rBody = pGrub->GetAvatar().GetAvatar();
        pPoser->SetShield(true, rBody.m_vPos.x, rBody.m_vPos.y);
    }
}

float StrikeHooks::GetAnimLength(int32_t GrubIdent, const char* pszAnim)
{
    const GrubPoser* pPoser = GrubMan::FindRoundPoser(GrubIdent);
    return pPoser ? pPoser->FindClipLength(pszAnim) : 0.0f;
}

bool StrikeHooks::IsTurnInterrupted() { return StrikeWorld::IsTurnInterrupted(); }

bool StrikeHooks::IsTerrainIndestructible()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // No landscape counts as destructible.
    return pLand && pLand->IsIndestructible();
}

int32_t StrikeHooks::StartEffect(const char* pszName, float x, float y, const StrikeAvatar* pAttach)
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (!pEffects || !pszName || !pszName[0])
        return -1;
    const int32_t Id = pEffects->CreateParticleEffect(pszName);
    if (Id < 0)
        return -1;
    // The effect starts at the point before any attachment is tried. If the avatar no longer
    // resolves, the effect stays unattached, but its id is still returned and must still go to
    // StopEffect.
    pEffects->StartParticleEffectAt(x, y, Id);
    if (pAttach)
    {
        AvatarHandle h = Handle(*pAttach);
        if (h.IsValid())
            pEffects->AttachParticleEffect(Id, h, false);
    }
    return Id;
}

void StrikeHooks::StopEffect(int32_t Id)
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (!pEffects || Id < 0)
        return;
    // An id at or past the table size is reported and then ignored, so it never reaches the
    // lookups below.
    if (!QOR_CHECK(Id < EffectsMan::kMaxParticleEffects, "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\""))
        return;
    // The effect is looked up and killed while the id still belongs to it; DestroyParticleEffect
    // gives the id up last.
    if (BaseParticleEffect* pEffect = pEffects->GetEffect(Id))
        pEffect->Kill();
    pEffects->DetachParticleEffect(Id);
    pEffects->DestroyParticleEffect(Id);
}

void StrikeHooks::KnockOutGrub(int32_t GrubIdent)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!pTeams || GrubIdent < 0)
        return;
    const int32_t Team = pTeams->GetGrubTeam(GrubIdent), Slot = pTeams->GetGrubSlot(GrubIdent);
    // Both numbers must be known, since the mark is stored by team and slot; a grub outside the
    // teams is left alone.
    if (Team >= 0 && Slot >= 0)
        pTeams->SetGrubKnockedOut(Team, Slot, true);
}

bool StrikeHooks::GetGrubTeamSlot(int32_t GrubIdent, int32_t* pTeam, int32_t* pSlot)
{
    // The one path to the team logic is the gadget hooks'.
    GadgetHooks& rHooks = GetGadgetHooks();
    *pTeam = rHooks.GetGrubTeam(GrubIdent);
    *pSlot = rHooks.GetGrubSlot(GrubIdent);
    // Both outputs are written even on failure and may then hold a negative number, so callers
    // must test the result before using them.
    return *pTeam >= 0 && *pSlot >= 0;
}

bool StrikeHooks::AreTeamsAllied(int32_t TeamA, int32_t TeamB)
{
    // Unknown teams are never allied, not even -1 with -1. The test also keeps negative numbers
    // out of the unsigned casts.
    if (TeamA < 0 || TeamB < 0)
        return false;
    return MatchSpec::AreTeamsAllied(static_cast<uint32_t>(TeamA), static_cast<uint32_t>(TeamB));
}

uint32_t StrikeHooks::GetNumTeams() { return MatchSpec::GetNumTeams(); }

uint32_t StrikeHooks::GetNumTeamGrubs(int32_t Team)
{
    return Team >= 0 ? MatchSpec::GetTeamNumGrubs(static_cast<uint32_t>(Team)) : 0u;
}

uint32_t StrikeHooks::GetTeamAmmo(int32_t Team, int32_t EquipID)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams ? pTeams->GetAmmo(Team, EquipID) : 0u;
}

uint32_t StrikeHooks::GetRoundTeamAmmo(int32_t Team, int32_t EquipID)
{
    const int32_t Round = MatchSpec::GetCurrentRoundIndex();
    // A negative round index means there is no round stock to read, so the answer is 0, the same
    // as for an unknown team.
    if (Round < 0 || Team < 0)
        return 0;
    return MatchSpec::GetRoundTeamEquipAmmo(static_cast<uint32_t>(Round), static_cast<uint32_t>(Team), EquipID);
}

void StrikeHooks::MoveAmmo(int32_t FromTeam, int32_t ToTeam, int32_t EquipID)
{
    // One check covers both halves of the move, so without the team logic neither team's stock
    // changes.
    if (TeamLogic* pTeams = TeamLogic::GetInstance())
    {
        pTeams->SubtractAmmo(FromTeam, EquipID, 1);
        pTeams->AddAmmo(ToTeam, EquipID, 1);
    }
}

bool StrikeHooks::CanHoldInCave(int32_t EquipID) { return GetMatchFlowHooks().CanHoldInCave(EquipID); }

void StrikeHooks::Explode(float x, float y, uint32_t Story, const char* pszEffect)
{
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
    {
        const float afPosition[3] = {x, y, 0.0f};
        pExplosions->Explode(afPosition, Story, pszEffect, true);
    }
}

void StrikeHooks::CutCrater(float x, float y, float fRadius)
{
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        pLand->CutCrater(x, y, fRadius);
}

namespace StrikeWorld
{
bool HasPhysics() { return PhysicsMan::GetInstance() != nullptr; }

StrikeAvatar CreateSensor(const char* pszSensor, const char* pszTags, float fInverseMass, uint32_t uReportBits)
{
    AvatarHandle h;
    h.Create(kAS_Circle, -1);
    // Having no physics is an expected case and passes the check silently, while an invalid slot
    // with physics present is reported. Both end in an empty avatar.
    if (!QOR_CHECK(h.GetIdent() != kPAI_Invalid || !HasPhysics(), "m_uIdent != kPAI_Invalid") ||
        h.GetIdent() == kPAI_Invalid)
        return StrikeAvatar();
    PhysicsAvatar& a = h.GetAvatar();
    // The caller gives an inverse mass but the avatar stores mass: 0.25 becomes 4, while 0 or less
    // becomes -1, the same marker that fixes the rotation below.
    a.m_fMass = fInverseMass > 0.0f ? 1.0f / fInverseMass : -1.0f;
    // Mass and inertia are held in both the avatar and its work record, so the two are written
    // together to agree.
    h.GetWork().m_fWorkMass = a.m_fMass;
    a.m_fMomentOfInertia = -1.0f;
    h.GetWork().m_fWorkI = -1.0f;
    h.SetElasticity(0.0f);
    h.SetFriction(0.0f);
    h.SetSensor(pszSensor);
    // Classified after the sensor is set, because a category only has meaning under a particular
    // sensor.
    Postmaster::ClassifyAvatar(pszTags ? pszTags : "", h);
    h.SetCategoryBitsB(uReportBits);
    // The sensor starts disabled, so the gadget must call Enable before expecting contacts from
    // it.
    h.Disable();
    h.SetFlags(kAF_Flag2);
    StrikeAvatar Out = FromHandle(h);
    // The gadget keeps the avatar: the local handle lets go of it.
    AvatarHandle Keep(h.GetIdent(), PhysicsMan::GetInstance()->GetKey(h.GetIdent()));
    h = Keep;
    // Key 0 marks the returned avatar as the owner. Destroy frees a slot only for that key, so the
    // gadget has to keep this copy and destroy it in the end.
    Out.m_Key = 0;
    return Out;
}

void Destroy(StrikeAvatar& rAvatar)
{
    // Only an owner whose slot is still in use frees it; a reference is merely emptied. Since the
    // avatar is emptied either way, a second Destroy on it does nothing.
    if (rAvatar.m_Key == 0 && rAvatar.m_Index != 0xFFFF)
        if (PhysicsMan* pMan = PhysicsMan::GetInstance(); pMan && Handle(rAvatar).IsValid())
            pMan->DestroyAvatar(rAvatar.m_Index);
    rAvatar = StrikeAvatar();
}

void Classify(const StrikeAvatar& Avatar, const char* pszTags)
{
    AvatarHandle h = Handle(Avatar);
    if (!h.IsValid())
        return;
    Postmaster::ClassifyAvatar(pszTags ? pszTags : "", h);
}

void Resense(const StrikeAvatar& Avatar, const char* pszSensor, const char* pszTags, uint32_t uBitsA,
             uint32_t uBitsB)
{
    AvatarHandle h = Handle(Avatar);
    if (!h.IsValid())
        return;
    h.SetSensor(pszSensor);
    // With both masks at 0 during the reclassification, the new categories are never paired with
    // the old sensor's masks.
    h.SetCategoryBitsA(0);
    h.SetCategoryBitsB(0);
    Postmaster::ClassifyAvatar(pszTags ? pszTags : "", h);
    h.SetCategoryBitsA(uBitsA);
    h.SetCategoryBitsB(uBitsB);
}

bool IsValid(const StrikeAvatar& Avatar) { return Handle(Avatar).IsValid(); }

StrikeAvatar Reference(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    // The copy holds the slot's key of this moment. It stops resolving when that key changes,
    // whereas an owner's key 0 accepts whatever key the slot has.
    return h.IsValid() ? FromHandle(h) : StrikeAvatar();
}

void Enable(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.Enable();
}

void Disable(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.Disable();
}

bool IsEnabled(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    return h.IsValid() && h.IsEnabled();
}

void SetRadius(const StrikeAvatar& Avatar, float fRadius)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.SetRadius(fRadius);
}

float GetRadius(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    return h.IsValid() ? h.GetAvatar().m_fRadius : 0.0f;
}

void Place(const StrikeAvatar& Avatar, float x, float y)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.SetPosition({x, y});
}

void GetPosition(const StrikeAvatar& Avatar, float* pX, float* pY)
{
    AvatarHandle h = Handle(Avatar);
    // A dead avatar reads as the origin, which is also a possible real position; callers that must
    // tell them apart should ask IsValid first.
    const XVector2f p = h.IsValid() ? h.GetPosition() : XVector2f{0.0f, 0.0f};
    *pX = p.x;
    *pY = p.y;
}

void GetVelocity(const StrikeAvatar& Avatar, float* pX, float* pY)
{
    AvatarHandle h = Handle(Avatar);
    // Zero velocity likewise stands for both a resting avatar and a missing one.
    const XVector2f v = h.IsValid() ? h.GetAvatar().m_vVel : XVector2f{0.0f, 0.0f};
    *pX = v.x;
    *pY = v.y;
}

void SetVelocity(const StrikeAvatar& Avatar, float x, float y)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.GetAvatar().SetVelocity({x, y});
}

void AddImpulse(const StrikeAvatar& Avatar, float x, float y)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.GetAvatar().AddImpulse({x, y});
}

float GetInverseMass(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    return h.IsValid() ? h.GetAvatar().GetInverseMass() : 0.0f;
}

float GetElasticity(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    return h.IsValid() ? h.GetAvatar().m_fElasticity : 0.0f;
}

void SetElasticity(const StrikeAvatar& Avatar, float fElasticity)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.SetElasticity(fElasticity);
}

float GetWaterPushCap(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    // The cap lives in the work record, not in the avatar itself, and SetWaterPushCap writes it to
    // the same place.
    return h.IsValid() ? h.GetWork().m_fWaterCap : 0.0f;
}

void SetWaterPushCap(const StrikeAvatar& Avatar, float fCap)
{
    AvatarHandle h = Handle(Avatar);
    if (h.IsValid())
        h.GetWork().m_fWaterCap = fCap;
}

bool PopInteraction(const StrikeAvatar& Sensor, StrikeContact& rOut)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    AvatarHandle h = Handle(Sensor);
    if (!pMan || !h.IsValid())
        return false;
    PhysicsInteraction Record{};
    if (!pMan->PopInteraction(h.GetIdent(), Record))
        return false;
    // Stored before the handles are judged, so even a record with a dead avatar becomes the one
    // PassToSoundBot uses.
    g_LastInteraction = Record;
    g_bHaveLast = true;
    rOut = StrikeContact();
    rOut.m_PointX = Record.m_vPoint.x;
    rOut.m_PointY = Record.m_vPoint.y;
    rOut.m_NormalX = Record.m_vNormal.x;
    rOut.m_NormalY = Record.m_vNormal.y;
    rOut.m_Sensor = FromHandle(Record.m_A);
    rOut.m_Other = FromHandle(Record.m_B);
    // A record naming a dead avatar still returns true with this flag false, so a loop that drains
    // the queue should skip that contact rather than stop.
    rOut.m_bValid = Record.m_A.IsValid() && Record.m_B.IsValid();
    return true;
}

uint32_t GetCategory(const StrikeAvatar& Sensor, const StrikeAvatar& Other)
{
    AvatarHandle a = Handle(Sensor), b = Handle(Other);
    // All bits set means no category. Test for it before using the result as a bit position in a
    // category mask.
    if (!a.IsValid() || !b.IsValid())
        return 0xFFFFFFFFu;
    return a.GetCategoryOf(b);
}

int32_t FindCategory(const char* pszSensor, const char* pszCategory)
{
    return Postmaster_FindCategory(pszSensor, pszCategory);
}

void DeliverStory(const StrikeAvatar& Target, uint32_t Story)
{
    AvatarHandle h = Handle(Target);
    // The value ~0u stands for no story and is not delivered.
    if (h.IsValid() && Story != ~0u)
        h.DeliverStory(Story);
}

void PassToSoundBot(const char* pszImpactSound, bool bGrub)
{
    // Nothing is played until some interaction has been popped. The record is whichever came last
    // from any sensor, not necessarily this gadget's own.
    if (!g_bHaveLast || !SoundInteractionBot::GetInstance() || !pszImpactSound || !pszImpactSound[0])
        return;
    SoundInteractionBot::PlayImpactSound(g_LastInteraction, SoundInteractionBot::kType_Melee,
                                         bGrub ? SoundInteractionBot::kType_Grub
                                               : SoundInteractionBot::kType_PhysicsObject,
                                         pszImpactSound);
}

bool ReadStoryNumber(uint32_t Story, const char* pszKey, float& rValue)
{
    StoryHooks& rStory = GetStoryHooks();
    rStory.SetCurrent(Story);
    const bool bRead = rStory.GetNumber(pszKey, rValue);
    // The current story is a shared setting, so it is cleared even when the read failed. An
    // earlier selection is not put back, and a caller relying on one must select it again.
    rStory.SetCurrent(~0u);
    // The check only reports; a failed read still returns false to the caller.
    QOR_CHECK(bRead, "XSUCCEEDED(Result)");
    return bRead;
}

float GetHalfHeight(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    if (!h.IsValid())
        return 0.0f;
    const PhysicsAvatar& a = h.GetAvatar();
    // A circle's height comes from its radius; other shapes use the vertical half extent.
    return a.GetShape() == kAS_Circle ? a.m_fRadius : a.m_vHalfExtents.y;
}

float RayCast(const StrikeAvatar& Sensor, float x0, float y0, float x1, float y1, uint32_t uMask, StrikeAvatar* pHit)
{
    *pHit = StrikeAvatar();
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    AvatarHandle h = Handle(Sensor);
    // The sensor index is tested for a negative value because it is cast to unsigned for the cast
    // below. The caller then gets -1 and an empty pHit.
    if (!pPhysics || !h.IsValid() || h.GetSensorIndex() < 0)
        return -1.0f;
    RayCastResult Result;
    const float fFraction = pPhysics->RayCast(XVector2f{x0, y0}, XVector2f{x1, y1},
                                              static_cast<uint32_t>(h.GetSensorIndex()), uMask, &Result);
    // A fraction of 0 or more can come with an empty pHit when the result names no live avatar, so
    // callers must test the two separately. The fraction runs along the segment: 0.25 on a ray
    // from x 0 to x 40 is a hit at x 10.
    if (fFraction >= 0.0f && Result.m_Avatar.IsValid())
        *pHit = FromHandle(Result.m_Avatar);
    return fFraction;
}

bool TestElementAt(float x, float y)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->TestElementAt(x, y);
}

bool IsSolidOutside()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand && pLand->IsSolidOutside();
}

float GetMapTop()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Height times world units per pixel: 1000 pixels at 0.05 units each put the top at 50.
    return pLand ? static_cast<float>(pLand->GetHeight()) * pLand->GetWorldPerPixelY() : 0.0f;
}
} // namespace StrikeWorld

namespace StrikeWorld
{
void BeginSimulating(const StrikeAvatar& Avatar)
{
    AvatarHandle h = Handle(Avatar);
    // A stale avatar is not handed over, so nothing is saved for it.
    if (PhysicsMan* pMan = PhysicsMan::GetInstance(); pMan && h.IsValid())
        pMan->BeginSimulatingAvatar(h);
}
} // namespace StrikeWorld

float StrikeHooks::GetWaterLevel()
{
    float fLevel = -1.0e30f;
    // Without turn statistics the level is -1.0e30, so any ordinary height compares as above the
    // water.
    return StrikeWorld::GetTurnWaterLevel(&fLevel) ? fLevel : -1.0e30f;
}

namespace StrikeWorld
{
void PlaySoundAt(const char* pszName, float x, float y)
{
    if (pszName && pszName[0])
        SoundMan::PlaySoundAt(pszName, x, y, 0, nullptr, nullptr);
}

void PlayEffectAt(const char* pszName, float x, float y)
{
    // The manager, the pointer and the first character are tested in that order, so a null name is
    // never read.
    if (EffectsMan* pEffects = EffectsMan::GetInstance(); pEffects && pszName && pszName[0])
        pEffects->PlayTransientEffect(pszName, x, y, 0.0f);
}

bool IsTurnInterrupted()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn && pTurn->GetCurrentGrubDamaged();
}

bool GetTurnWaterLevel(float* pfLevel)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // The output is left untouched on failure, so a caller's preset value survives.
    if (!pTurn)
        return false;
    *pfLevel = pTurn->GetWaterLevel();
    return true;
}

int32_t FindGrubOfAvatar(uint16_t AvatarIndex)
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    // An empty slot number is refused up front, so it can never match a grub that has no avatar.
    if (!pTracker || AvatarIndex == 0xFFFF)
        return -1;
    for (uint32_t i = 0; i < pTracker->GetCount(); ++i)
    {
        Grub* pGrub = pTracker->GetGrub(static_cast<int32_t>(i));
        // The handle must be live as well as equal in slot; otherwise a grub whose avatar is gone
        // could claim a slot since given to another.
        if (pGrub && pGrub->GetAvatar().IsValid() && pGrub->GetAvatar().GetIdent() == AvatarIndex)
            return static_cast<int32_t>(i);
    }
    return -1;
}
} // namespace StrikeWorld

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("StrikeHooks", g_pStrikeHooks != &g_DefaultStrikeHooks)
