/*
 * Lets the player pick a living team-mate, or the grub itself, and gives it a shield through a
 * timed sequence. Process runs one state per step: a fire event moves from equipped to choosing,
 * Choose handles the cycling and the confirm, and the later states wait on m_NextTime while
 * effects and sounds play. Finish either returns to the equipped state for another deployment or
 * completes the gadget, and Abort can cut in from outside. The choice, timer and input sit in
 * m_Sh, which is saved; meshes, effects and sounds are not and are skipped while simulating.
 */
#include "grubs/Gadgets/TeleShieldGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/TeamMateChoice.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TeleShieldGadget, BaseGadget, XEntityClass, &CLSID_TeleShieldGadget, &g_GameUnit)

namespace
{
const InputChannelBinding kChannels[] = {{"Fire", TeleShieldGadget::kInput_Fire},
                                         {"FuseNext", TeleShieldGadget::kInput_FuseNext},
                                         {"EquipPanel", TeleShieldGadget::kInput_EquipPanel}};
// Waits in gadget time. Counted from the confirm, the shield comes after 500 + 500 = 1000 and
// Finish after 4750 in all, plus whatever the step length adds to each wait.
constexpr uint32_t kFlyLead = 500;
constexpr uint32_t kApplyWait = 500;
constexpr uint32_t kStopWait = 500;
constexpr uint32_t kPauseWait = 250;
constexpr uint32_t kVisibleWait = 500;
constexpr uint32_t kLongPause = 2500;
constexpr int32_t kBusyActivityValue = 4;
// The grub class value that gives the height of the marker above a grub.
constexpr uint32_t kMarkerHeightValue = 16;
constexpr int32_t kMaxGrubsPerRound = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);

void ClearPermissions(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}

// Yields (0, 0) for a negative or out-of-range ident, so callers always get defined numbers.
void GrubPosition(int32_t GrubIdent, float* pX, float* pY)
{
    *pX = *pY = 0.0f;
    if (GrubIdent >= 0 && QOR_CHECK(GrubIdent < kMaxGrubsPerRound, "GrubIndex < kMaxGrubsPerRound"))
        GetGadgetHooks().GetGrubPosition(GrubIdent, pX, pY);
}

// The result can be null, which is why each use of a child tests it first. It joins the task tree
// only when there is a task manager.
template <class T> QorPtr<T> NewChild(TaskObject* pParent)
{
    QorPtr<T> p(QorNewTask<T>());
    if (p && TaskMan::GetInstance())
        TaskMan::GetInstance()->AddChild(pParent, p.Get());
    return p;
}
} // namespace

TeleShieldGadget::TeleShieldGadget() : m_Controls("TeleShieldGadget", kChannels, m_Sh.m_Input)
{
    m_Sh.m_Input.Reset();
    // -1 means that no busy activity is open.
    m_Sh.m_ActivityKey = -1;
    m_Sh.m_State = kState_Done;
    m_Sh.m_HighlightedGrub = m_Sh.m_SelectedGrub = -1;
}

TeleShieldGadget::~TeleShieldGadget() = default;

void TeleShieldGadget::Initialise()
{
    BaseGadget::Initialise();
    m_Sh.m_ActivityKey = -1;
    m_StartEffect = NewChild<BaseParticleEffect>(this);
    if (m_StartEffect)
        m_StartEffect->Load("ShieldStartFX");
    m_Preview = NewChild<BaseParticleEffect>(this);
    if (m_Preview)
        m_Preview->Load("ShieldInactiveFX");
    m_Marker = NewChild<BaseMesh>(this);
    // Hidden until Choose finds a grub that cannot be shielded.
    if (m_Marker)
        m_Marker->SetVisible(false);
    m_PlaceSound = BaseSound::CreateChild(this, "Fendle/Utilities/TeleShieldPlace");
    m_Controls.Define(GetLinkId());
}

// Runs against the order of Initialise: the controls go first, and the children are let go before
// the base shuts down.
void TeleShieldGadget::Shutdown()
{
    m_Controls.Undefine();
    m_StartEffect = nullptr;
    m_Preview = nullptr;
    m_Marker = nullptr;
    m_PlaceSound = nullptr;
    BaseGadget::Shutdown();
}

uint32_t TeleShieldGadget::SaveData(uint8_t* pDest)
{
    // Padding is zeroed before the copy, so equal states are saved as equal bytes.
    ZeroInputPadding(m_Sh.m_Input);
    std::memset(m_Sh.m_Pad, 0, sizeof(m_Sh.m_Pad));
    std::memcpy(pDest, &m_Sh, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t TeleShieldGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Sh), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void TeleShieldGadget::Equip()
{
    BaseGadget::Equip();
    m_Sh.m_State = kState_Equipped;
    m_Sh.m_Input.SetFilter(kInput_EquipPanel, false);
    m_Sh.m_CanShield = 0;
    // The choice begins on the gadget's own grub, so confirming without cycling shields its
    // bearer.
    m_Sh.m_HighlightedGrub = m_Sh.m_SelectedGrub = GetGrubIdent();
    m_Sh.m_SelectedPosition[0] = m_Sh.m_SelectedPosition[1] = 0.0f;
    m_Controls.Attach();
}

void TeleShieldGadget::Unequip()
{
    BaseGadget::Unequip();
    Abort();
}

void TeleShieldGadget::DisableControls()
{
    Abort();
    BaseGadget::DisableControls();
}

// A sequence in kState_Finish is left to end by itself, since aborting it would skip Complete.
void TeleShieldGadget::OnTurnEnd()
{
    if (m_Sh.m_State != kState_Finish && m_Sh.m_State != kState_Done)
        Abort();
}

void TeleShieldGadget::NextState()
{
    switch (m_Sh.m_State)
    {
    case kState_Equipped:
        m_Sh.m_State = kState_Choosing;
        break;
    case kState_Choosing:
        m_Sh.m_State = kState_Fly;
        // The first wait is set here; the later timed states set m_NextTime themselves just before
        // calling NextState.
        m_Sh.m_NextTime = GetGadgetTime() + kFlyLead;
        BeginBusyActivity(m_Sh.m_ActivityKey, kBusyActivityValue);
        break;
    case kState_Fly:
    case kState_Apply:
    case kState_StopEffect:
    case kState_Pause:
    case kState_Visible:
    case kState_LongPause:
    case kState_Finish:
        // Relies on these enumerators, and kState_Done after them, being consecutive and in this
        // order. Process uses the same order in its range test.
        ++m_Sh.m_State;
        break;
    default:
        QOR_CHECK(false, "Unknown Teleshield State!");
        break;
    }
}

bool TeleShieldGadget::Waited() const { return GetGadgetTime() >= m_Sh.m_NextTime; }

void TeleShieldGadget::EndActivity()
{
    EndBusyActivity(m_Sh.m_ActivityKey);
}

// Called at the start of each step, so the marker stays above a grub that moves.
void TeleShieldGadget::PlaceMarker()
{
    if (!m_Marker || IsSimulating() || m_Sh.m_SelectedGrub < 0)
        return;
    float x = 0.0f, y = 0.0f;
    GrubPosition(m_Sh.m_SelectedGrub, &x, &y);
    y += ShotWorld::Get().GetGrubClassValue(kMarkerHeightValue, m_Sh.m_SelectedGrub);
    m_Marker->SetPosition(x, y, 0.0f);
}

void TeleShieldGadget::Highlight()
{
    m_Sh.m_HighlightedGrub = m_Sh.m_SelectedGrub;
    SetTargetPoint(m_Sh.m_SelectedPosition[0], m_Sh.m_SelectedPosition[1]);
    if (!IsSimulating())
        GetGadgetHooks().SetMarkedGrub(m_Sh.m_HighlightedGrub);
}

void TeleShieldGadget::Start()
{
    Highlight();
    BeginBusyActivity(m_Sh.m_ActivityKey, kBusyActivityValue);
    float x = 0.0f, y = 0.0f;
    GrubPosition(m_Sh.m_HighlightedGrub, &x, &y);
    if (!IsSimulating())
    {
        if (m_Preview)
        {
            m_Preview->SetPosition(x, y, 0.0f);
            m_Preview->Start();
        }
        StrikeSeams::PlaySoundAt("Fendle/Frontend/FE_HighlightShift", x, y);
        if (m_PlaceSound)
            m_PlaceSound->PlayAt(x, y, 0);
    }
    // Leads to kState_Choosing, but Process has already picked its case, so Choose first runs on
    // the next step.
    NextState();
}

// Also refreshes m_SelectedPosition, on which the preview, sounds and target point depend, so it
// is more than a query.
bool TeleShieldGadget::CanShield()
{
    GrubPosition(m_Sh.m_SelectedGrub, &m_Sh.m_SelectedPosition[0], &m_Sh.m_SelectedPosition[1]);
    return m_Sh.m_SelectedGrub >= 0 && !GetStrikeHooks().IsGrubShielded(m_Sh.m_SelectedGrub);
}

void TeleShieldGadget::SelectNext()
{
    const int32_t Next = TeamMateChoice::FindNext(GetTeam(), m_Sh.m_HighlightedGrub);
    // No living team-mate was found: the present choice stays.
    if (Next < 0)
        return;
    m_Sh.m_SelectedGrub = Next;
    // Has to come before Highlight, which passes on the position that CanShield has just stored
    // for the new grub.
    m_Sh.m_CanShield = CanShield() ? 1 : 0;
    Highlight();
    if (IsSimulating())
        return;
    StrikeSeams::PlaySoundAt("Fendle/Frontend/FE_HighlightShift", m_Sh.m_SelectedPosition[0], m_Sh.m_SelectedPosition[1]);
    if (m_PlaceSound)
        m_PlaceSound->PlayAt(m_Sh.m_SelectedPosition[0], m_Sh.m_SelectedPosition[1], 0);
}

void TeleShieldGadget::Confirm()
{
    // The preview effect is left running here; it stops emitting when the kState_Fly wait is over.
    if (m_Marker)
        m_Marker->Unload();
    if (!IsSimulating())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
        float x = 0.0f, y = 0.0f;
        GrubPosition(GetGrubIdent(), &x, &y);
        StrikeSeams::PlaySoundAt("Fendle/Utilities/GrubSelect", x, y);
    }
    NextState();
}

void TeleShieldGadget::EndAndOpenPanel()
{
    m_Sh.m_State = kState_Done;
    if (!IsSimulating())
        GetMovementHooks().OpenEquipPanel(true);
}

void TeleShieldGadget::Choose(GadgetUpdate& rUpdate)
{
    Highlight();
    // Walking, jumping and moving stay off for as long as the player is choosing.
    ClearPermissions(rUpdate);
    m_Sh.m_CanShield = CanShield() ? 1 : 0;
    // The marker shows only over a grub that cannot be shielded.
    if (m_Marker && !IsSimulating())
        m_Marker->SetVisible(m_Sh.m_CanShield == 0);
    GadgetHooks& rHooks = GetGadgetHooks();
    // Choosing is given up in the last second of the turn, before a deployment has been used.
    if (rHooks.GetTurnTimeLeft() <= 1.0f || StrikeSeams::IsTurnInterrupted())
    {
        Abort();
        return;
    }
    if (m_Preview && !IsSimulating())
        m_Preview->SetPosition(m_Sh.m_SelectedPosition[0], m_Sh.m_SelectedPosition[1], 0.0f);
    if (m_Controls.HasEvent(kInput_Fire))
    {
        // A refused grub costs nothing: the state stays kState_Choosing, and the return skips the
        // other inputs for this step.
        if (!m_Sh.m_CanShield)
        {
            StrikeSeams::PlaySound("Fendle/HUD/WP_Reject");
            return;
        }
        // The deployment is spent at the confirm, well before ShieldGrub is called in
        // kState_Apply.
        Deploy();
        if (!IsSimulating())
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        ClearPermissions(rUpdate);
        // Both the bearer and the chosen grub are stopped; they may be the same one.
        rHooks.StopGrub(GetGrubIdent());
        rHooks.StopGrub(m_Sh.m_SelectedGrub);
        PlayFireAnim();
        const int32_t Team = rHooks.GetGrubTeam(m_Sh.m_HighlightedGrub);
        rHooks.SelectGrub(Team, rHooks.GetGrubSlot(m_Sh.m_HighlightedGrub), m_Sh.m_HighlightedGrub);
        Confirm();
        return;
    }
    if (m_Controls.IsHeld(kInput_FuseNext))
    {
        if (!IsSimulating())
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        SelectNext();
    }
    if (m_Controls.HasEvent(kInput_EquipPanel))
        EndAndOpenPanel();
}

void TeleShieldGadget::Finish()
{
    ResetGrubPose();
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    EndActivity();
    // With deployments left the gadget goes back to waiting without Complete. m_SelectedGrub is
    // kept, so the next choice starts from the grub just shielded.
    if (!IsTurnEnding() && HasDeploymentsLeft())
    {
        m_Sh.m_State = kState_Equipped;
        return;
    }
    Complete();
    NextState();
}

// Ends the sequence from whatever state it is in. A grub whose kState_Apply wait is not over gets
// no shield, while one already shielded keeps it. The controls are detached, and Equip attaches
// them again.
void TeleShieldGadget::Abort()
{
    if (!IsSimulating())
        GetGadgetHooks().ClearTargetPosition();
    EndActivity();
    if (m_Marker)
        m_Marker->Unload();
    if (m_Preview && !IsSimulating())
        m_Preview->Kill();
    if (m_PlaceSound)
        m_PlaceSound->Stop(0);
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
    m_Sh.m_State = kState_Done;
    m_Controls.Detach();
}

void TeleShieldGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    PlaceMarker();
    const uint32_t Now = GetGadgetTime();
    // Copied before the switch so that the test at the end judges the state this step began in,
    // even if NextState has moved on.
    const uint32_t State = m_Sh.m_State;
    switch (State)
    {
    case kState_Equipped:
        UpdateAimPose();
        if (!CanFire(rUpdate))
            break;
        if (m_Controls.HasEvent(kInput_Fire))
        {
            // Confirm and Abort unload the marker, so it is loaded afresh for each choice.
            if (m_Marker && !IsSimulating())
                TeamMateChoice::LoadMarker(*m_Marker, *this, GetTeam());
            if (!IsSimulating())
                GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, true);
            Start();
            if (!IsSimulating())
                GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
        }
        else if (m_Controls.HasEvent(kInput_EquipPanel))
            EndAndOpenPanel();
        break;
    case kState_Choosing:
        UpdateAimPose();
        Choose(rUpdate);
        break;
    case kState_Fly:
        UpdateAimPose();
        // Until the wait is over only the preview is seen; then the start effect takes its place
        // at the chosen position.
        if (Waited())
        {
            if (!IsSimulating())
            {
                if (m_StartEffect)
                {
                    m_StartEffect->SetPosition(m_Sh.m_SelectedPosition[0], m_Sh.m_SelectedPosition[1], 0.0f);
                    m_StartEffect->Start();
                }
                if (m_Preview)
                    m_Preview->StopEmitting();
                if (m_PlaceSound)
                    m_PlaceSound->Stop(1);
            }
            StrikeSeams::PlaySoundAt("Fendle/Utilities/TeleShieldTeleport", m_Sh.m_SelectedPosition[0],
                                     m_Sh.m_SelectedPosition[1]);
            m_Sh.m_NextTime = Now + kApplyWait;
            NextState();
        }
        break;
    case kState_Apply:
        UpdateAimPose();
        if (Waited())
        {
            // Reached once per deployment, because NextState leaves this state in the same step.
            GetStrikeHooks().ShieldGrub(m_Sh.m_SelectedGrub);
            if (m_StartEffect && !IsSimulating())
                m_StartEffect->StopEmitting();
            m_Sh.m_NextTime = Now + kStopWait;
            NextState();
        }
        break;
    case kState_StopEffect:
        UpdateAimPose();
        if (Waited())
        {
            if (m_StartEffect && !IsSimulating())
                m_StartEffect->StopEmitting();
            m_Sh.m_NextTime = Now + kPauseWait;
            NextState();
        }
        break;
    case kState_Pause:
        UpdateAimPose();
        if (Waited())
        {
            m_Sh.m_NextTime = Now + kVisibleWait;
            NextState();
        }
        break;
    case kState_Visible:
        UpdateAimPose();
        // Repeated on each step of this state, not only on the one that ends the wait.
        GetGadgetHooks().SetGrubVisible(m_Sh.m_SelectedGrub, true);
        if (Waited())
        {
            if (m_StartEffect && !IsSimulating())
                m_StartEffect->StopEmitting();
            m_Sh.m_NextTime = Now + kLongPause;
            NextState();
        }
        break;
    case kState_LongPause:
        UpdateAimPose();
        // No new time is set, as kState_Finish does its work without waiting.
        if (Waited())
            NextState();
        break;
    case kState_Finish:
        ResetGrubPose();
        Finish();
        break;
    case kState_Done:
        ResetGrubPose();
        if (!IsSimulating())
        {
            // Kill also covers the ways into this state that do not go through Abort, such as
            // EndAndOpenPanel.
            if (m_StartEffect)
                m_StartEffect->Kill();
            if (m_Preview)
                m_Preview->Kill();
        }
        break;
    default:
        QOR_CHECK(false, "Unknown Teleshield State!");
        break;
    }
    // Keeps the grub from walking off between confirm and finish; Choose clears the permissions
    // itself while choosing.
    if (State >= kState_Fly && State <= kState_LongPause)
        ClearPermissions(rUpdate);
    // The panel input is kept out on the step of equipping (the press that
    // chose the item) and let in from the next one.
    m_Sh.m_Input.SetFilter(kInput_EquipPanel, true);
}
