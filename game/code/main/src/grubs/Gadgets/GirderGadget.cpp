/*
 * Runs girder placement as a state machine that Process steps through Ready, Placing and Done.
 * Ready takes a girder from the pool and starts the target helper, and Placing moves the girder
 * with the cursor until the helper reports an end. Confirming, cancelling and unequipping a held
 * girder all finish in EndPlacing, which leaves the gadget in Done until it is equipped or
 * initialised again. The held flag in m_Gd tells whether a pool girder still has to be finished or
 * cancelled.
 */
#include "grubs/Gadgets/GirderGadget.h"

#include <cstring>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GirderGadget, BaseGadget, XEntityClass, &CLSID_GirderGadget, &g_GameUnit)

namespace
{
const InputChannelBinding kChannels[] = {{"RotateCW", GirderGadget::kInput_RotateCW},
                                         {"EquipPanel", GirderGadget::kInput_EquipPanel}};
// A confirmed girder counts in two of the stats manager's counters.
constexpr uint32_t kStatsCounterA = 5, kStatsValueA = 10;
constexpr uint32_t kStatsCounterB = 6, kStatsValueB = 3;

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}
} // namespace

GirderGadget::GirderGadget() : m_Controls("GirderGadget", kChannels, m_Gd.m_Input)
{
    m_Gd.m_Input.Reset();
    m_Gd.m_GirderIndex = -1;
    m_Gd.m_Factor = 1.0f;
}

void GirderGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Gd.m_Factor = 1.0f;
    m_Gd.m_State = kState_Ready;
    m_Gd.m_GirderIndex = -1;
    m_Gd.m_AngleStep = 0;
    m_Gd.m_Point[0] = m_Gd.m_Point[1] = 0.0f;
    m_Gd.m_Flags = 0;
    m_Controls.Define(GetLinkId());
}

void GirderGadget::Shutdown()
{
    m_Controls.Undefine();
    BaseGadget::Shutdown();
}

uint32_t GirderGadget::SaveData(uint8_t* pDest)
{
    // Padding is zeroed so that equal states save as equal bytes. LoadData reads in the same
    // order: this block first, then the base's.
    ZeroInputPadding(m_Gd.m_Input);
    std::memset(m_Gd.m_Pad, 0, sizeof(m_Gd.m_Pad));
    std::memcpy(pDest, &m_Gd, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t GirderGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Gd), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void GirderGadget::Equip()
{
    BaseGadget::Equip();
    m_Gd.m_State = kState_Ready;
    m_Controls.Attach();
}

void GirderGadget::Unequip()
{
    BaseGadget::Unequip();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    // A confirmed girder is no longer held, so unequipping afterwards does not cancel it. The
    // index is cleared only below because EndPlacing still needs it.
    if (IsHeld())
        EndPlacing(false);
    m_Gd.m_GirderIndex = -1;
    m_Gd.m_Factor = 1.0f;
    m_Gd.m_AngleStep = 0;
    m_Gd.m_Point[0] = m_Gd.m_Point[1] = 0.0f;
    m_Controls.Detach();
}

void GirderGadget::NextState()
{
    switch (m_Gd.m_State)
    {
    case kState_Ready:
        m_Gd.m_State = kState_Placing;
        break;
    // Placing is left through EndPlacing, which sets Done itself, so there is no step to take
    // here.
    case kState_Placing:
        break;
    default:
        QOR_CHECK(false, "Invalid girder gadget state!");
        break;
    }
}

void GirderGadget::GetStartPoint(float* pPoint)
{
    float x = 0.0f, y = 0.0f;
    // A remembered target wins over the grub's position. A target at (120, 40) gives a start at
    // (120, 55).
    if (!GetGadgetHooks().GetTargetPosition(&x, &y))
    {
        const AvatarHandle Avatar = GetAvatarHandle();
        StrikeSeams::GetAvatarPosition(Avatar.GetIdent(), Avatar.GetKey(), &x, &y);
    }
    pPoint[0] = x;
    pPoint[1] = y + kStartRaise;
}

void GirderGadget::BeginPlacing(const float* pPoint)
{
    // The remembered target is dropped only now, after GetStartPoint has read it.
    GetGadgetHooks().ClearTargetPosition();
    m_Gd.m_Factor = 1.0f;
    m_Gd.m_Point[0] = pPoint[0];
    m_Gd.m_Point[1] = pPoint[1];
    EquipPoolHooks& rGirders = *EquipEnum::GetPoolHooks();
    const int32_t Index = rGirders.FindFreeGirder();
    // Anything outside 0 to 15 becomes -1, the mark for no girder.
    m_Gd.m_GirderIndex = (Index >= 0 && Index < kMaxGirders) ? Index : -1;
    if (m_Gd.m_GirderIndex < 0)
    {
        QOR_CHECK(false, "No free girders left");
        // Nothing is held yet, so this cancels nothing in the pool. It moves the state to Done,
        // which keeps Process from trying again on the next step.
        EndPlacing(false);
        return;
    }
    const float fMaxDistance = ReadFloat("MaxGirderDistance");
    float AnchorX = 0.0f, AnchorY = 0.0f;
    const AvatarHandle Avatar = GetAvatarHandle();
    StrikeSeams::GetAvatarPosition(Avatar.GetIdent(), Avatar.GetKey(), &AnchorX, &AnchorY);
    rGirders.BeginGirderPlacement(m_Gd.m_GirderIndex, pPoint[0], pPoint[1], AnchorX, AnchorY, fMaxDistance);
    // Set before the helper starts, because IsValidTarget refuses every point while no girder is
    // held.
    m_Gd.m_Flags |= kGirderFlag_Held;
    NextState();
    if (m_TargetHelper)
    {
        m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
        // The cursor starts where the girder does.
        m_TargetHelper->SetPosition(pPoint[0], pPoint[1]);
    }
}

void GirderGadget::EndPlacing(bool bPlaced)
{
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    EquipPoolHooks& rGirders = *EquipEnum::GetPoolHooks();
    // A second call finds the flag cleared and leaves the pool alone, so a finished girder cannot
    // be cancelled later.
    if (IsHeld() && m_Gd.m_GirderIndex >= 0 && rGirders.HasGirder(m_Gd.m_GirderIndex))
    {
        if (bPlaced)
            rGirders.FinishGirderPlacement(m_Gd.m_GirderIndex);
        else
            rGirders.CancelGirderPlacement(m_Gd.m_GirderIndex);
    }
    m_Gd.m_Flags = static_cast<uint8_t>(m_Gd.m_Flags & ~kGirderFlag_Held);
    m_Gd.m_Factor = 1.0f;
    m_Gd.m_State = kState_Done;
}

bool GirderGadget::IsValidTarget(float x, float y)
{
    if (!IsHeld() || m_Gd.m_GirderIndex < 0)
        return false;
    // The coordinates are not used: the answer belongs to the girder where it was last placed.
    // Track therefore places it before calling the helper's Update.
    return EquipEnum::GetPoolHooks()->IsGirderInValidPlace(m_Gd.m_GirderIndex);
}

void GirderGadget::Track()
{
    EquipPoolHooks& rGirders = *EquipEnum::GetPoolHooks();
    if (m_Gd.m_GirderIndex >= 0 && rGirders.HasGirder(m_Gd.m_GirderIndex) && m_TargetHelper)
    {
        m_Gd.m_Point[0] = m_TargetHelper->GetX();
        m_Gd.m_Point[1] = m_TargetHelper->GetY();
        rGirders.PlaceGirder(m_Gd.m_GirderIndex, m_Gd.m_Point[0], m_Gd.m_Point[1],
                             static_cast<float>(m_Gd.m_AngleStep) * kAngleStep);
    }
    // Step 27 wraps to 0, and step 7 is a quarter turn (7 * 0.2244 = 1.571 radians). The new angle
    // reaches the girder on the next Track.
    if (m_Controls.HasEvent(kInput_RotateCW))
        m_Gd.m_AngleStep = (m_Gd.m_AngleStep + 1) % kAngleSteps;
    if (!m_TargetHelper || !m_TargetHelper->Update())
        return;
    if (m_TargetHelper->IsCancelled())
    {
        // Unequip cancels the held girder through EndPlacing and also detaches the controls.
        Unequip();
        return;
    }
    // m_Point is where the girder was placed above, before Update ran, so the remembered target
    // matches the girder.
    GetGadgetHooks().SetTargetPosition(m_Gd.m_Point[0], m_Gd.m_Point[1]);
    Deploy();
    Complete();
    EndPlacing(true);
    // Simulated placements must not count in the match statistics.
    if (!IsSimulating())
    {
        GetGadgetHooks().AddStatsCounter(kStatsCounterA, kStatsValueA);
        GetGadgetHooks().AddStatsCounter(kStatsCounterB, kStatsValueB);
    }
}

void GirderGadget::Process(GadgetUpdate& rUpdate)
{
    switch (m_Gd.m_State)
    {
    case kState_Ready:
        if (CanFire(rUpdate) && rUpdate.m_Contact)
        {
            float Point[2];
            GetStartPoint(Point);
            BeginPlacing(Point);
        }
        break;
    case kState_Placing:
        Track();
        // Runs after Track even when Track has just ended the placement, so the grub stays put for
        // that step too.
        ClearPermissions(rUpdate);
        UpdateAimPose();
        if (m_TargetHelper && m_TargetHelper->IsRejected())
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
        break;
    case kState_Done:
        if (!IsSimulating())
            ResetGrubPose();
        break;
    default:
        QOR_CHECK(false, "Unknown girder gadget state!");
        break;
    }
    BaseGadget::Process(rUpdate);
}
