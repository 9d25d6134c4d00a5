/*
 * Provides the shared parts of a gadget that hits instantly along its aim. CastRay traces one
 * randomly deviated shot and reports an avatar or a water crossing, while separate helpers play
 * effects and explode a round at a point. While the gadget is ready, a timed scan takes the grubs
 * in turn and flags whether each is in the line of fire. The scan's timer and index are part of
 * the saved data, but the shell effect's handle is not.
 */
#include "grubs/Gadgets/DirectFireGadget.h"

#include <cstring>
#include <string>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/Property.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

namespace
{
constexpr GUID CLSID_DirectFireGadget = {0x7C41D2F1, 0x93AB, 0x4F16, {0xA2, 0x5D, 0x0E, 0x61, 0xB8, 0x3C, 0x47, 0x92}};
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
// The line-of-fire cone: 13 degrees either side of the aim.
constexpr float kConeCos = 0.97437006f;
// The square of 90, compared with squared distances to avoid a square root.
constexpr float kTargetRangeSquared = 8100.0f;

// Turns the direction about the Z axis, so the aim stays in the plane of play and keeps its
// length.
XVector3f Rotated(const float* pDirection, float fDegrees)
{
    XMatrix43f Rotation;
    Rotation.SetScale(1.0f, 1.0f, 1.0f);
    Rotation.RotateZ(fDegrees * kDegreesToRadians);
    XVector3f v;
    Rotation.TransformVector(XVector3f{pDirection[0], pDirection[1], pDirection[2]}, v);
    return v;
}

// Whether the direction lies within the cone about the unit aim.
bool InCone(float x, float y, float ax, float ay)
{
    const float fLengthSquared = x * x + y * y;
    if (fLengthSquared == 0.0f)
        return true;
    const float fDot = x * ax + y * ay;
    // Compares squares to avoid a square root; the sign test is needed because squaring would also
    // accept points behind. With aim (1, 0), the point (10, 2) passes as 100 >= 98.7, but (10, 3)
    // fails as 100 < 103.5.
    return fDot > 0.0f && fDot * fDot >= kConeCos * kConeCos * fLengthSquared;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(DirectFireGadget, AngledGadget, XEntityClass, &CLSID_DirectFireGadget, &g_GameUnit)

void DirectFireGadget::Initialise()
{
    AngledGadget::Initialise();
    // A negative handle means no effect is running; StartShellEffect and StopFireEffects both rely
    // on that.
    m_ShellEffect = -1;
    m_Dd.m_NextScanTime = 0;
    m_Dd.m_ScanIndex = 0;
}

uint32_t DirectFireGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Dd, sizeof(Data));
    return sizeof(Data) + AngledGadget::SaveData(pDest + sizeof(Data));
}

uint32_t DirectFireGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Dd, pSource, sizeof(Data));
    return sizeof(Data) + AngledGadget::LoadData(pSource + sizeof(Data));
}

void DirectFireGadget::RegisterProperties()
{
    AngledGadget::RegisterProperties();
    // The second argument points just past the end of the block, so the two pointers bound the
    // whole of it.
    Property::Register(&m_Dd, reinterpret_cast<const uint8_t*>(&m_Dd) + sizeof(Data));
}

void DirectFireGadget::TellNotTargeted()
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    const uint32_t Count = rWorld.GetGrubCount();
    // The second bound keeps the index below the round's limit even if the world reports more
    // grubs.
    for (uint32_t i = 0; i < Count && i < GrubLimits::kMaxGrubsPerRound; ++i)
        rWorld.SetGrubTargeted(static_cast<int32_t>(i), false);
}

void DirectFireGadget::Equip()
{
    AngledGadget::Equip();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
    m_Dd.m_ScanIndex = 0;
    m_Dd.m_NextScanTime = 0;
    if (!IsSimulating())
        TellNotTargeted();
}

void DirectFireGadget::Unequip()
{
    m_Ad.m_State = kDead;
    ShowHud(kHudComponent_Reticle, false);
    ShowHud(kHudComponent_Power, false);
    // Calls BaseGadget directly, passing over AngledGadget, which is why the state and both HUD
    // parts are dealt with here.
    BaseGadget::Unequip();
    m_Dd.m_ScanIndex = 0;
    m_Dd.m_NextScanTime = 0;
    TellNotTargeted();
}

void DirectFireGadget::OnReady(GadgetUpdate& rUpdate)
{
    // The comparison is strict: after a scan at 1000 the next can run from 1201. Simulated updates
    // do not scan, so they leave the timer and the flags alone.
    if (!IsSimulating() && ReadBool("SetGrubTargetedFlags") && GetGadgetTime() > m_Dd.m_NextScanTime)
    {
        m_Dd.m_NextScanTime = GetGadgetTime() + kScanInterval;
        ScanLineOfFire(rUpdate);
    }
    UpdateAimPose();
}

void DirectFireGadget::StopFireEffects()
{
    // Harmless to call repeatedly, since the handle goes back to -1 once the effect is released.
    if (IsSimulating() || m_ShellEffect < 0)
        return;
    ShotWorld::Get().ReleaseParticleEffect(m_ShellEffect);
    m_ShellEffect = -1;
}

void DirectFireGadget::StartShellEffect(GadgetUpdate& rUpdate)
{
    if (IsSimulating() || m_ShellEffect >= 0)
        return;
    ShotWorldHooks& rWorld = ShotWorld::Get();
    m_ShellEffect = rWorld.CreateParticleEffect(GetShellEffectName());
    // A failed creation leaves the handle negative, so the next call tries again.
    if (m_ShellEffect < 0)
        return;
    rWorld.StartParticleEffectAt(m_ShellEffect, 0.0f, 0.0f);
    rWorld.AttachParticleEffect(m_ShellEffect, m_Ld.m_AvatarIndex, m_Ld.m_AvatarKey);
}

void DirectFireGadget::PlayImpactEffect(float x, float y)
{
    if (!IsSimulating())
        ShotWorld::Get().PlayTransientEffect(GetImpactEffectName(), x, y);
}

bool DirectFireGadget::CastRay(GadgetUpdate& rUpdate, RayHit& rHit)
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    const float fVariation = ReadFloat("AimAngleRandomVariation");
    // Centres the deviation on the aim: for a draw between 0 and 1, a variation of 4 gives -2 to
    // +2 degrees. The number is drawn even when the variation is 0, so every cast uses up one
    // logic random number.
    const float fDeviation = (QorLogicRandFloat() - 0.5f) * fVariation;
    float afDirection[3], afOffset[3];
    GetLaunch(rUpdate.m_Facing, GetAimValue(), afDirection, afOffset);
    float afLaunch[2];
    GetAvatarPosition(&afLaunch[0], &afLaunch[1]);
    afLaunch[0] += afOffset[0];
    afLaunch[1] += afOffset[1];
    const float fRange = ReadFloat("DirectFireMaxRange");
    const XVector3f vAim = Rotated(afDirection, fDeviation);
    const float afFar[2] = {afLaunch[0] + vAim.x * fRange, afLaunch[1] + vAim.y * fRange};

    // The shot travels from the muzzle outwards: the first avatar on the
    // way is the one hit.
    float afPoint[2] = {0.0f, 0.0f};
    uint16_t Index = 0xFFFF;
    uint32_t Key = 0;
    const float fFraction = rWorld.RayCast(afLaunch, afFar, kRayFlags, afPoint, &Index, &Key);
    // Cleared first because a caller may pass in a result it has used before.
    rHit.m_bWater = false;
    if (fFraction >= 0.0f && Index != 0xFFFF && rWorld.IsAvatarValid(Index, Key))
    {
        // A hit at fraction 0 is right at the muzzle. It counts as a miss and also skips the water
        // test.
        if (!(fFraction > 0.0f))
            return false;
        rHit.m_Point[0] = afPoint[0];
        rHit.m_Point[1] = afPoint[1];
        rHit.m_AvatarIndex = Index;
        // The ray may give an index without a key; the key is then looked up so the caller gets a
        // complete reference.
        rHit.m_AvatarKey = Key ? Key : rWorld.GetAvatarKey(Index);
        return true;
    }
    float fLevel = 0.0f;
    // Reached when the ray found no valid avatar. Water still returns false, so callers have to
    // look at m_bWater as well as the result.
    if (rWorld.GetWaterLevel(&fLevel) && afFar[1] < fLevel)
    {
        // Where the segment crosses the water level.
        const float dy = afFar[1] - afLaunch[1];
        // From y 10 to y -30 with the water at -10, t is -20 / -40 = 0.5, halfway along the shot.
        // The test for zero avoids a division by zero on a level shot.
        const float t = dy != 0.0f ? (fLevel - afLaunch[1]) / dy : 0.0f;
        rHit.m_Point[0] = afLaunch[0] + (afFar[0] - afLaunch[0]) * t;
        rHit.m_Point[1] = fLevel;
        rHit.m_bWater = true;
    }
    return false;
}

void DirectFireGadget::ScanLineOfFire(GadgetUpdate& rUpdate)
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    const uint32_t Count = rWorld.GetGrubCount();
    if (Count == 0)
        return;
    // Steps before use and wraps round: from 0 with three grubs the order is 1, 2, 0. Wrapping on
    // >= also recovers when the count has dropped below the index.
    m_Dd.m_ScanIndex = m_Dd.m_ScanIndex + 1 >= Count ? 0 : m_Dd.m_ScanIndex + 1;
    if (!QOR_CHECK(m_Dd.m_ScanIndex < Count && m_Dd.m_ScanIndex < GrubLimits::kMaxGrubsPerRound, "GrubIndex < kMaxGrubsPerRound"))
    {
        m_Dd.m_ScanIndex = 0;
        return;
    }
    const int32_t Grub = static_cast<int32_t>(m_Dd.m_ScanIndex);
    if (!rWorld.IsGrubInPlay(Grub) || rWorld.GetGrubFirstStateFlag(Grub))
        return;
    // The index has already moved on, so this grub waits for its next turn and keeps the flag it
    // had.
    if (rUpdate.m_Walking || rUpdate.m_Jumping || rUpdate.m_Falling)
        return;
    float afDirection[3], afOffset[3];
    // Uses the plain aim without CastRay's random deviation, so marking a grub draws no random
    // numbers.
    GetLaunch(rUpdate.m_Facing, GetAimValue(), afDirection, afOffset);
    float afLaunch[2];
    GetAvatarPosition(&afLaunch[0], &afLaunch[1]);
    afLaunch[0] += afOffset[0];
    afLaunch[1] += afOffset[1];
    float gx = 0.0f, gy = 0.0f;
    rWorld.GetTrackedGrubPosition(Grub, &gx, &gy);
    const float dx = gx - afLaunch[0], dy = gy - afLaunch[1];
    bool bTargeted = false;
    if (dx * dx + dy * dy < kTargetRangeSquared)
    {
        // Half the length of the upright segment, centred on the grub's position, that stands in
        // for its body below.
        const float fHalf = rWorld.GetGrubClassValue(0, Grub) * rWorld.GetGrubClassValue(16, Grub) * 0.5f;
        XVector2f vAim{afDirection[0], afDirection[1]};
        // InCone expects a unit aim; a zero vector is left as it is, since it has no direction to
        // normalise.
        if (vAim.x != 0.0f || vAim.y != 0.0f)
            vAim.Normalize();
        // The segment overlaps the cone when an end or the centre lies in
        // it, or the ends lie in front on either side of the aim.
        const float yTop = dy + fHalf, yBottom = dy - fHalf;
        bool bInCone = InCone(dx, dy, vAim.x, vAim.y) || InCone(dx, yTop, vAim.x, vAim.y) || InCone(dx, yBottom, vAim.x, vAim.y);
        if (!bInCone)
        {
            const float fCrossTop = vAim.x * yTop - vAim.y * dx;
            const float fCrossBottom = vAim.x * yBottom - vAim.y * dx;
            // Catches a close grub whose body spans the aim though none of the three points is in
            // the cone. With aim (1, 0), dx 2, dy 1 and half height 3, the ends are at 4 and -2:
            // the cross products differ in sign and the dot product is 2, so it counts.
            bInCone = (fCrossTop >= 0.0f) != (fCrossBottom >= 0.0f) && dx * vAim.x + dy * vAim.y > 0.0f;
        }
        if (bInCone)
        {
            const float afGrub[2] = {gx, gy};
            float afPoint[2];
            uint16_t Index = 0xFFFF;
            uint32_t Key = 0;
            const float fFraction = rWorld.RayCast(afLaunch, afGrub, kRayFlags, afPoint, &Index, &Key);
            // The first avatar met has to be the grub's own, so anything hit in between shields
            // it.
            bTargeted = fFraction >= 0.0f && Index != 0xFFFF && Index == rWorld.GetGrubAvatar(Grub);
        }
    }
    // Also reached when a test fails, which is how a grub that has left the line loses its flag.
    rWorld.SetGrubTargeted(Grub, bTargeted);
}

void DirectFireGadget::ExplodeRound(int32_t Gadget, float x, float y, bool bFlag)
{
    const char* pszRound = EquipEnum::GetGunRound(Gadget);
    if (!QOR_CHECK(pszRound != nullptr, "EquipEnum::GetGunRound(Gadget) != 0"))
        return;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, m_Ld.m_SourceStory);
    // Adds the round's words to the source story, so the explosion is described by both.
    rStory.AppendWords(pHelper, (std::string("Payload ") + pszRound).c_str());
    const StoryId Story = rStory.Close(pHelper);
    ShotWorld::Get().Explode(x, y, Story, "", bFlag);
    // The story was made for this one explosion, so it is released as soon as Explode returns.
    rStory.Release(Story);
}
