/*
 * Robs a grub in reach of one kind of equipment, in steps spread over the launching updates. The
 * strike picks the nearest grub in front of the user, a pause follows, then the equipment panel
 * opens with a filter built from the victim's stock, and the pick moves ammunition between the
 * teams. m_Sd carries the phase and the target from one update to the next and is part of the
 * snapshot. A miss or a pick counts as a use; closing the panel without a pick does not.
 */
#include "grubs/Gadgets/StickUpGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(StickUpGadget, MeleeGadget, XEntityClass, &CLSID_StickUpGadget, &g_GameUnit)

namespace
{
constexpr uint32_t kUnlimitedAmmo = 255;
// Compared with squared distances, so a grub about 100 units away or farther is not considered.
constexpr float kNoCandidate = 9999.0f;

uint32_t Milliseconds(float fSeconds)
{
    // Zero and negative delays give 0, since a negative float has no defined conversion to an
    // unsigned type; 0.25 gives 250.
    return fSeconds > 0.0f ? static_cast<uint32_t>(fSeconds * 1000.0f) : 0u;
}
} // namespace

StickUpGadget::StickUpGadget() = default;

StickUpGadget::~StickUpGadget()
{
    // The panel must not keep a filter that goes with this gadget.
    GetMovementHooks().RemoveEquipFilter(&m_StealFilter);
}

void StickUpGadget::Initialise()
{
    MeleeGadget::Initialise();
    m_Sd = StickUpData();
    m_StealFilter.SetList(&m_StealList);
}

uint32_t StickUpGadget::GetDataSize() { return kStickUpDataSize + MeleeGadget::GetDataSize(); }

uint32_t StickUpGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Sd, kStickUpDataSize);
    return kStickUpDataSize + MeleeGadget::SaveData(pDest + kStickUpDataSize);
}

uint32_t StickUpGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Sd), pSource, kStickUpDataSize);
    return kStickUpDataSize + MeleeGadget::LoadData(pSource + kStickUpDataSize);
}

void StickUpGadget::Unequip()
{
    MeleeGadget::Unequip();
    GetMovementHooks().RemoveEquipFilter(&m_StealFilter);
}

void StickUpGadget::StartTurnTimer() { GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true); }

void StickUpGadget::Launch(GadgetUpdate& rUpdate)
{
    // The use is counted only once the robbery is settled.
    if (MeleePresenting())
        PlayFireAnim();
    StrikeWorld::Enable(m_Md.m_StrikeAvatar);
    m_Md.m_Timer = Milliseconds(ReadFloat("LaunchDelay"));
    m_Md.m_State = kMeleeState_Launching;
    // Drops the phase and target of an earlier use, so UpdateLaunching starts afresh.
    m_Sd = StickUpData();
}

void StickUpGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    rUpdate.m_Busy = 1;
    switch (m_Sd.m_Phase)
    {
    case kPhase_Strike:
        if (m_Md.m_Timer == 0)
            Strike(rUpdate);
        break;
    case kPhase_OpenPanel:
        if (m_Md.m_Timer == 0)
        {
            OpenPanel();
            m_Sd.m_Phase = kPhase_Choose;
        }
        break;
    case kPhase_Choose:
    {
        int32_t EquipID = kEquip_Max;
        if (m_StealFilter.TakeSelection(&EquipID))
        {
            // StealItem may turn the pick down without moving anything; the panel closes and the
            // use counts all the same.
            StealItem(EquipID);
            ClosePanel();
            Deploy();
            StartTurnTimer();
            m_Sd.m_Phase = kPhase_Done;
        }
        else if (!MeleePresenting() || !GetStrikeHooks().IsEquipPanelShown())
        {
            // Closed without a pick (never shown while simulating): the
            // use ends uncounted.
            GetMovementHooks().RemoveEquipFilter(&m_StealFilter);
            m_Sd.m_Phase = kPhase_Done;
        }
        break;
    }
    case kPhase_Done:
        Trigger(rUpdate);
        break;
    default:
        QOR_CHECK(false, "Unknown StickUp Phase!");
        break;
    }
}

void StickUpGadget::Strike(GadgetUpdate& rUpdate)
{
    PlayFireAnim();
    // No story for grubs: the strike only chooses whom to rob.
    StrikeTargets(rUpdate, ~0u, 0.0f, 0.0f);
    // StrikeTargets reports through m_TargetTeam: -1 means nobody to rob, which still costs a use
    // and starts the turn clock.
    if (m_Sd.m_TargetTeam >= 0)
    {
        m_Md.m_Timer = kTargetPause;
        m_Sd.m_Phase = kPhase_OpenPanel;
        return;
    }
    Deploy();
    StartTurnTimer();
    m_Sd.m_Phase = kPhase_Done;
}

// Takes the contacts off the queue and keeps the nearest grub; shield and team are tested on that
// one alone, after the loop. If the nearest grub is shielded or allied, there is no target, even
// when an enemy stands behind it.
void StickUpGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    StrikeAvatar Best;
    float fBest = kNoCandidate;
    float ax = 0.0f, ay = 0.0f;
    StrikeWorld::GetPosition(m_Md.m_StrikeAvatar, &ax, &ay);
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Md.m_StrikeAvatar, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        const uint32_t uCategory = StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other);
        if (uCategory == kCategory_Object)
        {
            MeleeGadget::StrikeTargets(rUpdate, Story, fPushX, fPushY);
            break;
        }
        if (uCategory != kCategory_Grub)
            continue;
        float bx = 0.0f, by = 0.0f;
        StrikeWorld::GetPosition(Contact.m_Other, &bx, &by);
        // Only in front of the user, whatever the height.
        const bool bFacingSide = rUpdate.m_Facing == 0 ? ax > bx : ax <= bx;
        // Equal x counts as in front for a nonzero facing but not for facing 0: with both at 5, 5
        // > 5 fails and 5 <= 5 holds.
        if (!bFacingSide)
            continue;
        // This is the square of the distance: offsets of 3 and 4 give 25. On a tie the grub met
        // first stays.
        const float fDistance = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            Best = Contact.m_Other;
        }
    }

    // Cleared before the tests, so each early return below leaves -1 behind and Strike sees a
    // miss.
    m_Sd.m_TargetTeam = m_Sd.m_TargetSlot = -1;
    if (Best.IsEmpty() || !StrikeWorld::IsValid(Best))
        return;
    StrikeHooks& rStrike = GetStrikeHooks();
    const int32_t Grub = rStrike.GetGrubOfAvatar(Best.m_Index);
    if (Grub < 0 || rStrike.IsGrubShielded(Grub))
        return;
    int32_t Team = -1, Slot = -1;
    if (!rStrike.GetGrubTeamSlot(Grub, &Team, &Slot))
        return;
    const int32_t Current = GetGadgetHooks().GetCurrentTeam();
    if (Team == Current || rStrike.AreTeamsAllied(Team, Current))
        return;
    m_Sd.m_TargetTeam = Team;
    m_Sd.m_TargetSlot = Slot;
}

void StickUpGadget::OpenPanel()
{
    StrikeHooks& rStrike = GetStrikeHooks();
    const int32_t Target = m_Sd.m_TargetTeam;
    if (!QOR_CHECK(Target >= 0 && static_cast<uint32_t>(Target) < rStrike.GetNumTeams(),
                   "(m_Ld.m_uTargetTeamIndex < MatchSpec::GetNumTeams()) && \"Invalid target team index\""))
        return;
    const bool bCavern = StrikeWorld::IsSolidOutside();
    m_StealList.m_Count = 0;
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        // Every id gets an entry, stealable or not, so that an entry's index equals its EquipID;
        // StealItem indexes the list that way.
        EquipListEntry& rEntry = m_StealList.m_Entries[m_StealList.m_Count++];
        bool bCanSteal = !bCavern || rStrike.CanHoldInCave(EquipID);
        // This looks at the robber's own stock: a team with unlimited ammunition for an item has
        // nothing to gain from more.
        if (rStrike.GetTeamAmmo(GetTeam(), EquipID) == kUnlimitedAmmo)
            bCanSteal = false;
        rEntry.m_bCanChoose = bCanSteal ? 1 : 0;
        // Both counts are the victim's. They do not affect m_bCanChoose; StealItem tests the
        // ammunition before moving it.
        rEntry.m_RoundAmmo = rStrike.GetRoundTeamAmmo(Target, EquipID);
        rEntry.m_Ammo = rStrike.GetTeamAmmo(Target, EquipID);
        rEntry.m_Value = 0;
        rEntry.m_Flag = 0;
    }
    // The list changed under the filter: the panel redraws it.
    m_StealFilter.SetList(&m_StealList);
    MovementHooks& rPanel = GetMovementHooks();
    // Removing first keeps the filter from being on the panel twice if it was still there.
    rPanel.RemoveEquipFilter(&m_StealFilter);
    rPanel.PushEquipFilter(&m_StealFilter);
    if (MeleePresenting())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, true);
        rPanel.OpenEquipPanel(true);
    }
}

void StickUpGadget::ClosePanel()
{
    MovementHooks& rPanel = GetMovementHooks();
    rPanel.RemoveEquipFilter(&m_StealFilter);
    if (MeleePresenting())
    {
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipPanel, false);
        rPanel.OpenEquipPanel(false);
    }
}

void StickUpGadget::StealItem(int32_t EquipID)
{
    StrikeHooks& rStrike = GetStrikeHooks();
    const int32_t Target = m_Sd.m_TargetTeam;
    // The team is checked first because the grub count is asked for by team; the EquipID check
    // guards the list index below.
    if (!QOR_CHECK(Target >= 0 && static_cast<uint32_t>(Target) < rStrike.GetNumTeams(),
                   "(m_Ld.m_uTargetTeamIndex < MatchSpec::GetNumTeams()) && \"Invalid target team index\"") ||
        !QOR_CHECK(m_Sd.m_TargetSlot >= 0 &&
                       static_cast<uint32_t>(m_Sd.m_TargetSlot) < rStrike.GetNumTeamGrubs(Target),
                   "(m_Ld.m_uTargetUnitIndex < MatchSpec::GetNumTeamGrubs(m_Ld.m_uTargetTeamIndex)) && \"Invalid "
                   "target unit index\"") ||
        !QOR_CHECK(EquipID >= 0 && EquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return;
    // An item the list offers as not stealable moves nothing, whatever the
    // panel let through.
    if (!m_StealList.m_Entries[EquipID].m_bCanChoose)
        return;
    // The stock is read again at the moment of the move rather than taken from the list made when
    // the panel opened.
    if (!QOR_CHECK(rStrike.GetTeamAmmo(Target, EquipID) > 0,
                   "0 && \"Target team has no ammo for the specified equipment item\""))
        return;
    rStrike.MoveAmmo(Target, GetTeam(), EquipID);
    if (MeleePresenting())
        rStrike.ShowRobberyComment(GetGrubIdent(), GetGadgetHooks().GetGrubIdent(Target, m_Sd.m_TargetSlot));
}
