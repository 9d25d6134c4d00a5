/*
 * Runs the choice as a state machine: wait for Fire, choose, wait for the release, then wait again
 * or go idle. Input events are gathered in m_Ld by OnInputEvent and acted on by the next Process,
 * which highlights, moves on or confirms and steps the state through Advance. While a grub is
 * highlighted, a timed activity is kept busy and Peek answers the grub's position. Initialise has
 * to come before Start, since it defines the input link that Start reattaches and clears the
 * flags.
 */
#include "grubs/Gadgets/GrubSelectHelper.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/Trackable.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GrubSelectHelper, BaseEntity, XEntityClass, &CLSID_GrubSelectHelper, &g_GameUnit)

namespace
{
// The numbers are the eInput indices, so FuseNext drives kInput_Next (1) and WalkLeftRight drives
// kInput_Walk (2); both lists have to change together.
const InputChannelBinding kBindings[] = {{"Fire", 0}, {"FuseNext", 1}, {"WalkLeftRight", 2}};
InputChannelMap g_InputMap;
// Marks that no timer is running; Process tests for it before it compares times.
constexpr uint32_t kNoTime = 0xFFFFFFFFu;
constexpr int32_t kMaxGrubsPerRound = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);
} // namespace

GrubSelectHelper::GrubSelectHelper()
{
    // The block is zeroed first because the lines below set values that are not zero: team, slot
    // and activity need -1 for none, as 0 is a valid index.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
    m_Ld.m_Team = -1;
    m_Ld.m_Slot = -1;
    m_Ld.m_Activity = -1;
    m_Ld.m_EndTime = kNoTime;
}

void GrubSelectHelper::Initialise()
{
    m_Ld.m_LinkId = LogicalGuiInput::NewOwnerId();
    m_Link.Define(m_Ld.m_LinkId, &GrubSelectHelper::OnInputEvent, this);
    // Flags set before Initialise are lost here, so owners set them afterwards.
    m_Ld.m_Flags = 0;
    m_Ld.m_State = kState_Idle;
    m_Ld.m_EndTime = kNoTime;
}

bool GrubSelectHelper::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<GrubSelectHelper*>(pUserData)->m_Ld.m_Input, g_InputMap, kBindings, rEvent);
}

void GrubSelectHelper::ZeroPadding() { std::memset(m_Ld.m_Pad, 0, sizeof(m_Ld.m_Pad)); }

// Moves one step along the fixed order of states. SkipRelease is used up on leaving Choosing and
// passes over the release step: flags 0x06 become 0x02 and the state goes straight to Idle, while
// 0x04 becomes 0 and leads to WaitFire.
void GrubSelectHelper::Advance()
{
    switch (m_Ld.m_State)
    {
    case kState_Idle: m_Ld.m_State = kState_WaitFire; break;
    case kState_WaitFire: m_Ld.m_State = kState_Choosing; break;
    case kState_Choosing:
        if ((m_Ld.m_Flags & kFlag_SkipRelease) == 0)
        {
            m_Ld.m_State = kState_WaitRelease;
            break;
        }
        m_Ld.m_Flags &= static_cast<uint8_t>(~kFlag_SkipRelease);
        [[fallthrough]];
    case kState_WaitRelease:
        m_Ld.m_State = (m_Ld.m_Flags & kFlag_ReturnToIdle) ? kState_Idle : kState_WaitFire;
        break;
    default: break;
    }
}

void GrubSelectHelper::Start(int32_t Team, int32_t Slot)
{
    m_Ld.m_State = kState_WaitFire;
    m_Ld.m_Team = Team;
    m_Ld.m_Slot = Slot;
    m_Ld.m_Activity = -1;
    m_Link.Reattach();
    // Walk stays filtered out until the choice opens, because in Choosing a walk confirms the grub
    // just as Fire does.
    m_Ld.m_Input.SetFilter(kInput_Walk, false);
    // Enabled opens the choice at once, with the same steps that Process takes on Fire in
    // WaitFire.
    if (m_Ld.m_Flags & kFlag_Enabled)
    {
        if (!IsSimulating())
            GetGadgetHooks().SetGrubSelectShown(true);
        Highlight(Team, Slot);
        m_Ld.m_Input.SetFilter(kInput_Walk, true);
        Advance();
    }
}

void GrubSelectHelper::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    if (uCode != PropertyCode::Pos2)
        return;
    if (m_Ld.m_Team < 0 || m_Ld.m_Slot < 0)
        rValue.SetNoComment();
    else
        rValue.SetVector2(m_Ld.m_X, m_Ld.m_Y);
}

// Begins an activity if none is held, then sets its interest and a new end time. Highlight calls
// it with the new interest and Process with the old one when the time is past: a highlight at 2000
// ends at 2500, and a Process at 2501 lowers it to the old interest and runs on to 3001.
void GrubSelectHelper::KeepBusy(const char* pszInterest)
{
    const uint32_t Now = GetGadgetTime();
    ActivityMan* pActivities = ActivityMan::GetInstance();
    // If no activity could be begun, m_Activity stays negative and the next Highlight tries again.
    if (pActivities && m_Ld.m_Activity < 0)
    {
        m_Ld.m_Activity = pActivities->BeginActivity(Trackable::GetHandle());
        if (m_Ld.m_Activity >= 0)
            pActivities->SetActivityBusy(m_Ld.m_Activity, true);
    }
    m_Ld.m_EndTime = Now + 500;
    if (pActivities && m_Ld.m_Activity >= 0)
        pActivities->SetActivityValue(m_Ld.m_Activity, static_cast<int32_t>(GameOptions::GetInterest(pszInterest)));
}

void GrubSelectHelper::EndActivity()
{
    if (ActivityMan* pActivities = ActivityMan::GetInstance())
        if (m_Ld.m_Activity >= 0)
            pActivities->EndActivity(m_Ld.m_Activity);
    // The number is dropped even without a manager, so a stale activity is not used later.
    m_Ld.m_Activity = -1;
    m_Ld.m_EndTime = kNoTime;
}

void GrubSelectHelper::Highlight(int32_t Team, int32_t Slot)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    KeepBusy("GrubSelectNew");
    m_Ld.m_Slot = Slot;
    // A negative team or slot gives -1: the position stays at 0, 0 and the display is told that
    // the grub cannot play.
    const int32_t Ident = (Team < 0 || Slot < 0) ? -1 : rHooks.GetGrubIdent(Team, Slot);
    QOR_CHECK(Ident < kMaxGrubsPerRound, "GrubIndex < kMaxGrubsPerRound");
    float x = 0.0f, y = 0.0f;
    if (Ident >= 0)
        rHooks.GetGrubPosition(Ident, &x, &y);
    m_Ld.m_X = x;
    m_Ld.m_Y = y;
    // Slot, position and activity are already updated, so simulation follows the highlight and
    // only the display and the sound are left out.
    if (IsSimulating())
        return;
    rHooks.ShowGrubSelect(Ident, Ident >= 0 && !rHooks.IsGrubKnockedOut(Ident));
    SoundMan::PlaySoundAtWithParams("Fendle/Frontend/FE_HighlightShift", x, y, 0, nullptr, nullptr);
}

int32_t GrubSelectHelper::GetTeamGrubCount() const
{
    if (m_Ld.m_Team < 0 || !QOR_CHECK(m_Ld.m_Team < 4, "TeamIndex < 4"))
        return 0;
    const int32_t Count = static_cast<int32_t>(MatchSpec::GetTeamNumGrubs(static_cast<uint32_t>(m_Ld.m_Team)));
    // Limits the loops over slots to kMaxGrubsPerRound; no team or a team index above 3 has
    // already given 0.
    return Count > kMaxGrubsPerRound ? kMaxGrubsPerRound : Count;
}

bool GrubSelectHelper::IsSelectable(int32_t Slot) const
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (!rHooks.IsGrubAlive(m_Ld.m_Team, Slot) || !rHooks.IsGrubPlayable(m_Ld.m_Team, Slot))
        return false;
    const int32_t Ident = rHooks.GetGrubIdent(m_Ld.m_Team, Slot);
    // A slot without a grub ident is refused as well, since the knocked-out test needs one.
    return Ident >= 0 && !rHooks.IsGrubKnockedOut(Ident);
}

void GrubSelectHelper::Next()
{
    const int32_t Count = GetTeamGrubCount();
    if (Count <= 0)
        return;
    // Tries the slots after the current one, wrapping round and stopping before it comes back to
    // itself: with 4 grubs and slot 2 it tries 3, 0 and 1. If none of them may play, the highlight
    // stays.
    for (int32_t Step = 1; Step < Count; ++Step)
    {
        const int32_t Slot = (m_Ld.m_Slot + Step) % Count;
        if (Slot >= 0 && IsSelectable(Slot))
        {
            Highlight(m_Ld.m_Team, Slot);
            return;
        }
    }
}

// Counts the Next presses that lead from the highlighted slot to the given one, without moving the
// highlight. With 4 grubs, slot 1 highlighted and slot 2 not selectable, slot 0 takes two steps: 1
// to 3, then 3 to 0.
uint32_t GrubSelectHelper::CountSteps(int32_t Slot) const
{
    const int32_t Count = GetTeamGrubCount();
    uint32_t Steps = 0;
    int32_t Cursor = m_Ld.m_Slot;
    while (Cursor != Slot)
    {
        // Ends the walk when the slot is never reached, for example when it lies outside the team;
        // the result is then the grub count.
        if (!QOR_CHECK(static_cast<int32_t>(Steps) < Count, "uCount < MatchSpec::GetNumGrubs( m_Ld.m_uCurrentTeamIndex )"))
            break;
        for (int32_t Step = 1; Step <= Count; ++Step)
        {
            const int32_t Candidate = (Cursor + Step) % Count;
            // The target counts as a stop even if it may not play, otherwise the walk would pass
            // over it and go on round.
            if (Candidate == m_Ld.m_Slot || IsSelectable(Candidate) || Candidate == Slot)
            {
                Cursor = Candidate;
                break;
            }
        }
        ++Steps;
    }
    return Steps;
}

bool GrubSelectHelper::Process()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    if (m_Ld.m_Activity >= 0)
    {
        const uint32_t Signal = rHooks.GetTurnSignal();
        // These signals end the activity before the timer test, so an expired timer does not renew
        // it.
        if (Signal == kSignal_Abort || Signal == kSignal_Done || Signal == kSignal_Exit)
            EndActivity();
        else if (m_Ld.m_EndTime != kNoTime && GetGadgetTime() > m_Ld.m_EndTime)
            KeepBusy("GrubSelectOld");
    }
    const bool bFire = m_Ld.m_Input.GetFilter(kInput_Fire) && m_Ld.m_Input.GetState(kInput_Fire).IsPressed();
    switch (m_Ld.m_State)
    {
    case kState_WaitFire:
        if (bFire)
        {
            if (!bSimulating)
                rHooks.SetGrubSelectShown(true);
            Highlight(m_Ld.m_Team, m_Ld.m_Slot);
            m_Ld.m_Input.SetFilter(kInput_Walk, true);
            Advance();
        }
        break;
    case kState_Choosing:
    {
        // Walking in either direction confirms the highlighted grub, just as Fire does.
        const bool bWalk = m_Ld.m_Input.GetFilter(kInput_Walk) && m_Ld.m_Input.GetValue(kInput_Walk) != 0.0f;
        if (bFire || bWalk)
        {
            const int32_t Ident = rHooks.GetGrubIdent(m_Ld.m_Team, m_Ld.m_Slot);
            // A grub knocked out since it was highlighted cannot be confirmed; the choice stays
            // open for Next to move on.
            if (Ident >= 0 && rHooks.IsGrubKnockedOut(Ident))
                break;
            QOR_CHECK(m_Ld.m_Slot < kMaxGrubsPerRound, "UnitIndex < kMaxGrubsPerRound");
            QOR_CHECK(Ident < kMaxGrubsPerRound, "uGrubIndex < kMaxGrubsPerRound");
            rHooks.SelectGrub(m_Ld.m_Team, m_Ld.m_Slot, Ident);
            if (!bSimulating)
                rHooks.SetGrubSelectShown(false);
            // The activity ends with the choice, although Process still reports the choice as
            // under way until the release.
            EndActivity();
            Advance();
        }
        else if (m_Ld.m_Input.GetState(kInput_Next).IsPressed())
        {
            Next();
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        }
        break;
    }
    case kState_WaitRelease:
        // Either release will do, as either input may have confirmed. The link is then detached,
        // so the helper gets no more input until Start attaches it again.
        if ((m_Ld.m_Input.GetFilter(kInput_Fire) && m_Ld.m_Input.GetState(kInput_Fire).IsRelease()) ||
            (m_Ld.m_Input.GetFilter(kInput_Walk) && m_Ld.m_Input.GetState(kInput_Walk).IsRelease()))
        {
            Advance();
            m_Ld.m_Input.SetFilter(kInput_Walk, false);
            m_Link.Detach();
        }
        break;
    default: break;
    }
    // Read after the step, so the update in which Fire opens the choice already answers true and
    // the one that sees the release answers false.
    return m_Ld.m_State == kState_Choosing || m_Ld.m_State == kState_WaitRelease;
}

void GrubSelectHelper::Stop()
{
    if (IsSimulating())
        return;
    EndActivity();
    GetGadgetHooks().SetGrubSelectShown(false);
    m_Link.Detach();
    m_Ld.m_State = kState_Idle;
}

void GrubSelectHelper::Hide()
{
    // Clears the gathered input and the prompt but leaves state, activity and link as they are;
    // ending the choice is Stop's work.
    m_Ld.m_Input.Reset();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_GrubSelect, false);
}
