/*
 * Runs a swap of places between two grubs as a state machine driven by Process(). Start() takes
 * the camera and the busy activity, Choose() re-tests the pair while the player picks, and the
 * timed states then flare, hide, move and show the two grubs. They share m_Sw, the block that
 * SaveData() and LoadData() copy whole; its two stored positions are last refreshed on the
 * confirming step and serve both the effects and the exchange. Abort() is the common early exit.
 * After construction the state is Done, so Process() has nothing to advance until Equip() or
 * LoadData() sets another state.
 */
#include "grubs/Gadgets/TeleSwapGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GadgetPhysics.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TeamMateChoice.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TeleSwapGadget, BaseGadget, XEntityClass, &CLSID_TeleSwapGadget, &g_GameUnit)

namespace
{
// The indices are the channels later passed to HasEvent() and SetFilter(), so a further binding
// also needs an enum value and a larger count in both PropertyInput<3> and UtilityGadgetInput<3>.
const InputChannelBinding kChannels[] = {{"Fire", TeleSwapGadget::kInput_Fire},
                                         {"FuseNext", TeleSwapGadget::kInput_FuseNext},
                                         {"EquipPanel", TeleSwapGadget::kInput_EquipPanel}};
// The three waits are added to the game time of the step that sets them. With Fire accepted at
// 10000 and steps landing exactly on time, the flare starts at 10500, the grubs vanish at 12300
// and the effects stop at 14300. The second flare follows one step later, the exchange 1800 after
// that, and the final stop 2000 after the exchange.
constexpr uint32_t kFlareLead = 500;
constexpr uint32_t kFlareWait = 1800;
constexpr uint32_t kHiddenWait = 2000;
constexpr int32_t kBusyActivityValue = 4;
constexpr uint32_t kMarkerHeightValue = 16;
constexpr int32_t kMaxGrubsPerRound = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

// A negative ident means no grub and fails quietly; one at or above kMaxGrubsPerRound also trips
// the check.
bool CheckGrub(int32_t GrubIdent)
{
    return GrubIdent >= 0 && QOR_CHECK(GrubIdent < kMaxGrubsPerRound, "GrubIndex < kMaxGrubsPerRound");
}

// Writes (0, 0) for an ident that fails CheckGrub(), so the caller's array is set in either case.
void GrubPosition(int32_t GrubIdent, float* pPosition)
{
    pPosition[0] = pPosition[1] = 0.0f;
    if (CheckGrub(GrubIdent))
        GetGadgetHooks().GetGrubPosition(GrubIdent, &pPosition[0], &pPosition[1]);
}

// The returned pointer can be null, and without a task manager the task is created but gets no
// parent. Callers therefore test the result before using it.
template <class T> QorPtr<T> NewChild(TaskObject* pParent)
{
    QorPtr<T> p(QorNewTask<T>());
    if (p && TaskMan::GetInstance())
        TaskMan::GetInstance()->AddChild(pParent, p.Get());
    return p;
}
} // namespace

// m_Controls is given the input block inside m_Sw, which already exists here because the header
// declares m_Sw first. Keep that member order.
TeleSwapGadget::TeleSwapGadget() : m_Controls("TeleSwapGadget", kChannels, m_Sw.m_Input)
{
    m_Sw.m_Input.Reset();
    m_Sw.m_State = kState_Done;
    m_Sw.m_ActivityKey = -1;
    m_Sw.m_tCamReqId = -1;
    m_Sw.m_HighlightedGrub = m_Sw.m_OwnGrub = m_Sw.m_PartnerGrub = -1;
}

TeleSwapGadget::~TeleSwapGadget() = default;

void TeleSwapGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Sw.m_ActivityKey = -1;
    m_Sw.m_tCamReqId = -1;
    for (QorPtr<BaseParticleEffect>& rEffect : m_aEffects)
    {
        rEffect = NewChild<BaseParticleEffect>(this);
        if (rEffect)
            rEffect->Load("TeleSwapperFireFX");
    }
    m_Marker = NewChild<BaseMesh>(this);
    if (m_Marker)
        m_Marker->SetVisible(false);
    m_Controls.Define(GetLinkId());
}

void TeleSwapGadget::Shutdown()
{
    m_Controls.Undefine();
    for (QorPtr<BaseParticleEffect>& rEffect : m_aEffects)
        rEffect = nullptr;
    m_Marker = nullptr;
    BaseGadget::Shutdown();
}

// Writes this class's block first and the base's straight after it, the order LoadData() reads
// back. Padding is zeroed beforehand so that equal states give equal bytes instead of carrying
// leftovers into the snapshot.
uint32_t TeleSwapGadget::SaveData(uint8_t* pDest)
{
    ZeroInputPadding(m_Sw.m_Input);
    std::memset(m_Sw.m_Pad, 0, sizeof(m_Sw.m_Pad));
    std::memcpy(pDest, &m_Sw, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t TeleSwapGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Sw), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void TeleSwapGadget::Equip()
{
    BaseGadget::Equip();
    m_Sw.m_State = kState_Equipped;
    m_Sw.m_Input.SetFilter(kInput_EquipPanel, false);
    m_Sw.m_CanSwap = 0;
    const int32_t Own = GetGrubIdent();
    // The grub starts out as its own partner. CanSwap() refuses that pair, so Fire in the choosing
    // state is rejected until FuseNext has picked a team-mate.
    m_Sw.m_HighlightedGrub = m_Sw.m_OwnGrub = m_Sw.m_PartnerGrub = Own;
    float Position[2] = {0.0f, 0.0f};
    const AvatarHandle Avatar = GetAvatarHandle();
    StrikeSeams::GetAvatarPosition(Avatar.GetIdent(), Avatar.GetKey(), &Position[0], &Position[1]);
    std::memcpy(m_Sw.m_OwnPosition, Position, sizeof(Position));
    std::memcpy(m_Sw.m_PartnerPosition, Position, sizeof(Position));
    m_Controls.Attach();
}

void TeleSwapGadget::Unequip()
{
    BaseGadget::Unequip();
    Abort();
}

void TeleSwapGadget::DisableControls()
{
    Abort();
    BaseGadget::DisableControls();
}

// In Next the camera request and the activity have already been given up, and in Done nothing is
// running, so only the earlier states need Abort().
void TeleSwapGadget::OnTurnEnd()
{
    if (m_Sw.m_State != kState_Next && m_Sw.m_State != kState_Done)
        Abort();
}

void TeleSwapGadget::BeginActivity()
{
    BeginBusyActivity(m_Sw.m_ActivityKey, kBusyActivityValue);
}

void TeleSwapGadget::EndActivity()
{
    EndBusyActivity(m_Sw.m_ActivityKey);
}

// Leaving Choosing is the one transition that sets a deadline here; for the later states Process()
// sets m_NextTime before calling this.
void TeleSwapGadget::NextState()
{
    switch (m_Sw.m_State)
    {
    case kState_Equipped:
        m_Sw.m_State = kState_Choosing;
        break;
    case kState_Choosing:
        m_Sw.m_State = kState_Flare;
        m_Sw.m_NextTime = GetGadgetTime() + kFlareLead;
        BeginActivity();
        StartSuggestedReplay();
        break;
    case kState_Flare:
    case kState_Hide:
    case kState_StopEffects:
    case kState_FlareAgain:
    case kState_Exchange:
    case kState_Show:
    case kState_Release:
    case kState_Next:
        // Relies on the enum listing the states in the order they run. A state inserted in eState
        // becomes part of the sequence at that position.
        ++m_Sw.m_State;
        break;
    default:
        QOR_CHECK(false, "Unknown Teleswap State!");
        break;
    }
}

bool TeleSwapGadget::Waited() const { return GetGadgetTime() >= m_Sw.m_NextTime; }

// Follows the partner's live position on each step, not the stored one, and raises the marker by a
// value that depends on the grub's class.
void TeleSwapGadget::PlaceMarker()
{
    if (!m_Marker || IsSimulating() || m_Sw.m_PartnerGrub < 0)
        return;
    float Position[2];
    GrubPosition(m_Sw.m_PartnerGrub, Position);
    m_Marker->SetPosition(Position[0],
                          Position[1] + ShotWorld::Get().GetGrubClassValue(kMarkerHeightValue, m_Sw.m_PartnerGrub), 0.0f);
}

// The camera request has to come before Highlight(), which hands the two positions to the lock
// only when an id is held. The check expects the previous round to have reset the id to -1, as
// Release and Abort() do.
void TeleSwapGadget::Start()
{
    QOR_CHECK(m_Sw.m_tCamReqId == -1, "m_Ld.m_tCamReqId == kInvalidActivityHandle");
    if (!IsSimulating())
        m_Sw.m_tCamReqId = GetStrikeHooks().RequestCameraLock(Trackable::GetHandle().m_uValue);
    Highlight(m_Sw.m_PartnerGrub);
    BeginActivity();
    NextState();
}

void TeleSwapGadget::Highlight(int32_t GrubIdent)
{
    CheckGrub(GrubIdent);
    m_Sw.m_HighlightedGrub = GrubIdent;
    // The target point is set in simulation too; the camera, the mark on the grub and the sound
    // below are skipped there.
    SetTargetPoint(m_Sw.m_PartnerPosition[0], m_Sw.m_PartnerPosition[1]);
    if (IsSimulating())
        return;
    if (m_Sw.m_tCamReqId != -1)
        GetStrikeHooks().SetCameraLockPositions(m_Sw.m_tCamReqId, m_Sw.m_OwnPosition[0], m_Sw.m_OwnPosition[1],
                                                m_Sw.m_PartnerPosition[0], m_Sw.m_PartnerPosition[1]);
    GetGadgetHooks().SetMarkedGrub(GrubIdent);
    float Position[2];
    GrubPosition(GrubIdent, Position);
    StrikeSeams::PlaySoundAt("Fendle/Frontend/FE_HighlightShift", Position[0], Position[1]);
}

// Has a side effect callers depend on: both stored positions are refreshed whatever the result,
// even when the partner is the grub itself.
bool TeleSwapGadget::CanSwap()
{
    if (m_Sw.m_PartnerGrub == m_Sw.m_OwnGrub)
    {
        GrubPosition(m_Sw.m_OwnGrub, m_Sw.m_OwnPosition);
        std::memcpy(m_Sw.m_PartnerPosition, m_Sw.m_OwnPosition, sizeof(m_Sw.m_OwnPosition));
        return false;
    }
    // The search offset grows with the landscape: a vertical scale of 1 gives 5, a scale of 2
    // gives 10. The ray length below is not scaled.
    const float d = kSpotOffset * GetGadgetHooks().GetLandscapeVerticalScale();
    GrubPosition(m_Sw.m_OwnGrub, m_Sw.m_OwnPosition);
    GrubPosition(m_Sw.m_PartnerGrub, m_Sw.m_PartnerPosition);
    const AvatarHandle Own = GetAvatarHandle();
    const uint16_t PartnerIndex = ShotWorld::Get().GetGrubAvatar(m_Sw.m_PartnerGrub);
    const uint32_t PartnerKey = ShotWorld::Get().GetAvatarKey(PartnerIndex);
    // Each grub at the other's spot, and nothing standing on either.
    struct Side
    {
        uint16_t Index;
        uint32_t Key;
        const float* pTo;
    };
    // Each entry pairs one avatar with the other's position, so one loop tests both directions of
    // the exchange.
    const Side aSides[2] = {{Own.GetIdent(), Own.GetKey(), m_Sw.m_PartnerPosition},
                            {PartnerIndex, PartnerKey, m_Sw.m_OwnPosition}};
    for (const Side& rSide : aSides)
    {
        if (!GadgetPhysics::FitsNear(rSide.Index, rSide.Key, rSide.pTo[0], rSide.pTo[1], d, kProbeMask))
            return false;
        float x = 0.0f, y = 0.0f;
        // The ray starts where the avatar stands now, not at its destination; as both avatars are
        // tested, both spots are covered. If the position can't be read, the ray test is skipped
        // and does not block the swap.
        if (GadgetPhysics::GetPosition(rSide.Index, rSide.Key, &x, &y) &&
            GadgetPhysics::RayHitsOtherAvatar(rSide.Index, rSide.Key, x, y, kRayLength, kRayMask))
            return false;
    }
    return true;
}

// When FindNext() returns a negative ident, the current candidate stays as it is.
void TeleSwapGadget::SelectNext()
{
    const int32_t Next = TeamMateChoice::FindNext(GetGadgetHooks().GetGrubTeam(m_Sw.m_OwnGrub), m_Sw.m_HighlightedGrub);
    if (Next < 0)
        return;
    m_Sw.m_PartnerGrub = Next;
    // Called for the refreshed positions, not the result: Highlight() passes m_PartnerPosition to
    // the target point and the camera, and would otherwise use the previous candidate's spot.
    CanSwap();
    Highlight(Next);
}

void TeleSwapGadget::Confirm()
{
    if (m_Marker)
        m_Marker->Unload();
    if (!IsSimulating())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
        StrikeSeams::PlaySoundAt("Fendle/Utilities/GrubSelect", m_Sw.m_OwnPosition[0], m_Sw.m_OwnPosition[1]);
    }
    NextState();
}

void TeleSwapGadget::Choose(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    // Choosing is cancelled with one unit of turn time or less remaining: 1.0 aborts, 1.5 goes on.
    if (rHooks.GetTurnTimeLeft() <= 1.0f || StrikeSeams::IsTurnInterrupted())
    {
        Abort();
        return;
    }
    m_Sw.m_CanSwap = CanSwap() ? 1 : 0;
    // The marker shows only while the swap is refused, which includes the start, when the
    // candidate is the grub itself.
    if (m_Marker && !IsSimulating())
        m_Marker->SetVisible(m_Sw.m_CanSwap == 0);
    if (m_Controls.HasEvent(kInput_Fire))
    {
        if (!IsSimulating())
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        // Tested on this same step, so the positions the later states use are the ones that just
        // passed. A refusal only plays a sound and leaves the state alone, so the player can keep
        // cycling.
        if (m_Sw.m_CanSwap)
        {
            Deploy();
            PlayFireAnim();
            ClearPermissions(rUpdate);
            rHooks.StopGrub(m_Sw.m_OwnGrub);
            rHooks.StopGrub(m_Sw.m_PartnerGrub);
            // SelectNext() sets the highlighted and partner idents together, so this makes the
            // partner the current grub, before any effect has started.
            rHooks.SelectGrub(rHooks.GetGrubTeam(m_Sw.m_HighlightedGrub), rHooks.GetGrubSlot(m_Sw.m_HighlightedGrub),
                              m_Sw.m_HighlightedGrub);
            Confirm();
        }
        else
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
    }
    else if (m_Controls.HasEvent(kInput_FuseNext))
    {
        if (!IsSimulating())
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        SelectNext();
    }
    if (m_Controls.HasEvent(kInput_EquipPanel))
        Unequip();
    ClearPermissions(rUpdate);
}

// Effect 0 goes to the own position and effect 1 to the partner's. Both flares use the same two
// spots, which suits the grubs before and after they trade places.
void TeleSwapGadget::StartEffects()
{
    if (IsSimulating())
        return;
    const float* apPositions[2] = {m_Sw.m_OwnPosition, m_Sw.m_PartnerPosition};
    for (int i = 0; i < 2; ++i)
        if (m_aEffects[i])
        {
            m_aEffects[i]->SetPosition(apPositions[i][0], apPositions[i][1], 0.0f);
            m_aEffects[i]->Start();
        }
}

void TeleSwapGadget::StopEffects()
{
    if (IsSimulating())
        return;
    for (QorPtr<BaseParticleEffect>& rEffect : m_aEffects)
        if (rEffect)
            rEffect->StopEmitting();
}

// Can be called from any state, even when no camera request is held. It ends in Done with the
// controls detached, so the gadget needs Equip() to take input again.
void TeleSwapGadget::Abort()
{
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    EndActivity();
    if (m_Sw.m_tCamReqId != -1)
    {
        GetStrikeHooks().WithdrawCameraRequest(m_Sw.m_tCamReqId);
        m_Sw.m_tCamReqId = -1;
    }
    if (m_Marker)
        m_Marker->Unload();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
    m_Sw.m_State = kState_Done;
    m_Controls.Detach();
}

void TeleSwapGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    PlaceMarker();
    GadgetHooks& rHooks = GetGadgetHooks();
    const uint32_t Now = GetGadgetTime();
    const uint32_t State = m_Sw.m_State;
    switch (State)
    {
    case kState_Equipped:
        UpdateAimPose();
        if (CanFire(rUpdate) && rUpdate.m_Contact && m_Controls.HasEvent(kInput_Fire))
        {
            // Loaded on each entry into choosing, because Confirm() and Abort() unload the marker.
            if (m_Marker && !IsSimulating())
                TeamMateChoice::LoadMarker(*m_Marker, *this, GetTeam());
            if (!IsSimulating())
                rHooks.SetHudComponent(kHudComponent_EquipPanel, true);
            Start();
            if (!IsSimulating())
                rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        }
        break;
    case kState_Choosing:
        UpdateAimPose();
        Choose(rUpdate);
        break;
    case kState_Flare:
        UpdateAimPose();
        if (Waited())
        {
            StartEffects();
            StrikeSeams::PlaySound("Fendle/Utilities/TeleSwap");
            // Counted from the current step, not from the deadline just passed: a deadline of
            // 10500 noticed at 10510 gives 12310, so lateness adds up along the sequence.
            m_Sw.m_NextTime = Now + kFlareWait;
            NextState();
        }
        break;
    case kState_Hide:
        UpdateAimPose();
        if (Waited())
        {
            rHooks.SetGrubVisible(m_Sw.m_OwnGrub, false);
            rHooks.SetGrubVisible(m_Sw.m_PartnerGrub, false);
            m_Sw.m_NextTime = Now + kHiddenWait;
            NextState();
        }
        break;
    case kState_StopEffects:
        ResetGrubPose();
        if (Waited())
        {
            StopEffects();
            ClearPermissions(rUpdate);
            // A deadline of now is already met on the next step, so the second flare follows
            // without a pause.
            m_Sw.m_NextTime = Now;
            NextState();
        }
        break;
    case kState_FlareAgain:
        if (Waited())
        {
            StartEffects();
            m_Sw.m_NextTime = Now + kFlareWait;
            NextState();
        }
        break;
    case kState_Exchange:
        if (Waited())
        {
            // Both targets come from the stored positions, so the first move can't disturb the
            // second.
            rHooks.SetGrubPosition(m_Sw.m_OwnGrub, m_Sw.m_PartnerPosition[0], m_Sw.m_PartnerPosition[1]);
            rHooks.SetGrubPosition(m_Sw.m_PartnerGrub, m_Sw.m_OwnPosition[0], m_Sw.m_OwnPosition[1]);
            m_Sw.m_NextTime = Now + kHiddenWait;
            NextState();
        }
        break;
    case kState_Show:
        // Runs from the first step of this state, so the grubs reappear right after the exchange
        // while the effects play on until the wait ends.
        rHooks.SetGrubVisible(m_Sw.m_OwnGrub, true);
        rHooks.SetGrubVisible(m_Sw.m_PartnerGrub, true);
        if (Waited())
        {
            StopEffects();
            if (m_Sw.m_tCamReqId != -1)
                GetStrikeHooks().SetCameraTargetPosition(m_Sw.m_tCamReqId, m_Sw.m_PartnerPosition[0],
                                                          m_Sw.m_PartnerPosition[1], 0.0f);
            m_Sw.m_NextTime = Now;
            NextState();
        }
        break;
    case kState_Release:
        if (Waited())
        {
            if (m_Sw.m_tCamReqId != -1)
                GetStrikeHooks().WithdrawCameraRequest(m_Sw.m_tCamReqId);
            m_Sw.m_tCamReqId = -1;
            EndActivity();
            NextState();
        }
        break;
    case kState_Next:
        // A further use returns to Equipped without going through Equip(), so the controls stay
        // attached. Otherwise Complete() is called once, as Done follows at once.
        if (!IsTurnEnding() && HasDeploymentsLeft())
            m_Sw.m_State = kState_Equipped;
        else
        {
            Complete();
            m_Sw.m_State = kState_Done;
        }
        break;
    case kState_Done:
        // Repeats on each step in Done, which also removes effects still playing when Abort() cut
        // the sequence short.
        if (!IsSimulating())
            for (QorPtr<BaseParticleEffect>& rEffect : m_aEffects)
                if (rEffect)
                    rEffect->Kill();
        break;
    default:
        QOR_CHECK(false, "Unknown Teleswap State!");
        break;
    }
    // State holds the value from before the switch, so a step that confirms or aborts still blocks
    // walking, jumping and moving. StopEffects clears the flags itself, on the step its wait ends.
    if (State <= kState_Release && State != kState_StopEffects)
        ClearPermissions(rUpdate);
    // The panel input is kept out on the step of equipping (the press that
    // chose the item) and let in from the next one.
    m_Sw.m_Input.SetFilter(kInput_EquipPanel, true);
}
