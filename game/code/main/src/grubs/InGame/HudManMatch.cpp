// The HUD manager's entries for the elements of the match's players and
// teams, and the maker of those elements.
#include "grubs/InGame/HudCommentary.h"
#include "grubs/InGame/HudCrateCollect.h"
#include "grubs/InGame/HudDamageNumbers.h"
#include "grubs/InGame/HudGrubHealth.h"
#include "grubs/InGame/HudGrubSelect.h"
#include "grubs/InGame/HudHotSeat.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/HudReplay.h"
#include "grubs/InGame/HudSpeechBubbles.h"
#include "grubs/InGame/HudTeamHealth.h"
#include "grubs/InGame/HudTrackerArrows.h"

// The caller owns the new element; the manager keeps its elements in unique_ptrs. Null means the
// component belongs to another maker, so a new element type of this group needs its case here.
// Only the grub health and grub select elements receive pTracker. HudMan declares m_Tracker before
// m_apElements, so on destruction the elements go first and the screen data outlives them.
HudBase* MakeMatchElement(int32_t nComponent, HudGrubScreenData* pTracker)
{
    switch (nComponent)
    {
    case kHudComponent_DamageNumbers:
        return new HudDamageNumbers;
    case kHudComponent_GrubHealth:
        return new HudGrubHealth(pTracker);
    case kHudComponent_GrubSelect:
        return new HudGrubSelect(pTracker);
    case kHudComponent_TrackerArrows:
        return new HudTrackerArrows;
    case kHudComponent_TeamHealth:
        return new HudTeamHealth;
    case kHudComponent_Replay:
        return new HudReplay;
    case kHudComponent_HotSeat:
        return new HudHotSeat;
    case kHudComponent_Commentary:
        return new HudCommentary;
    case kHudComponent_CrateCollect:
        return new HudCrateCollect;
    case kHudComponent_SpeechBubbles:
        return new HudSpeechBubbles;
    case kHudComponent_Subtitle:
        return new HudSubtitle;
    default:
        return nullptr;
    }
}

// The typed getters all work this way: dynamic_cast gives null when the slot is empty and also
// when an installed ElementMaker put another type there. One null test in the caller therefore
// covers both cases.
HudDamageNumbers* HudMan::GetDamageNumbers() const
{
    return dynamic_cast<HudDamageNumbers*>(GetElement(kHudComponent_DamageNumbers));
}
HudGrubHealth* HudMan::GetGrubHealth() const
{
    return dynamic_cast<HudGrubHealth*>(GetElement(kHudComponent_GrubHealth));
}
HudGrubSelect* HudMan::GetGrubSelect() const
{
    return dynamic_cast<HudGrubSelect*>(GetElement(kHudComponent_GrubSelect));
}
HudTrackerArrows* HudMan::GetTrackerArrows() const
{
    return dynamic_cast<HudTrackerArrows*>(GetElement(kHudComponent_TrackerArrows));
}

// The amount is passed on with its sign, so 25 health gained arrives as -25.
void HudMan::AddDamageNumber(int32_t nAmount, const XVector2f& vWorld, uint32_t uTag)
{
    HudDamageNumbers* p = GetDamageNumbers();
    if (p && !HudIsSimulating())
        p->AddNumber(nAmount, vWorld, uTag);
}

void HudMan::ClearDamageNumbers()
{
    if (HudDamageNumbers* p = GetDamageNumbers())
        p->Clear();
}

// uGrub is passed on without a range test here.
void HudMan::ShowGrubDamage(uint32_t uGrub, int32_t nValue, uint32_t uWord)
{
    HudGrubHealth* p = GetGrubHealth();
    if (p && !HudIsSimulating())
        p->ShowDamage(uGrub, nValue, uWord);
}

// The value -1, for no grub, goes through like any grub number.
void HudMan::SetGrubSelectValue(int32_t nGrub)
{
    if (HudGrubSelect* p = GetGrubSelect())
        p->SetGrub(nGrub);
}

void HudMan::SetGrubSelectFlag(bool bPlacing)
{
    if (HudGrubSelect* p = GetGrubSelect())
        p->SetPlacing(bPlacing);
}

void HudMan::HideReplaySavePrompt()
{
    if (auto* p = dynamic_cast<HudReplay*>(GetElement(kHudComponent_Replay)))
        p->HideSavePrompt();
}

HudHotSeat* HudMan::GetHotSeat() const
{
    return dynamic_cast<HudHotSeat*>(GetElement(kHudComponent_HotSeat));
}

void HudMan::SetHotSeatSuddenDeath(bool bSuddenDeath)
{
    if (HudHotSeat* p = GetHotSeat())
        p->SetSuddenDeath(bSuddenDeath);
}

// The notice is set before the component is turned on, so the card already has the right state
// when it starts to show.
void HudMan::ShowHotSeat(bool bSuddenDeath)
{
    SetHotSeatSuddenDeath(bSuddenDeath);
    SetComponentShown(kHudComponent_HotSeat, true, false);
}

// Leaves the sudden-death setting as it was; ShowHotSeat sets it again on each call, so an old
// notice does not carry over to the next card.
void HudMan::HideHotSeat()
{
    SetComponentShown(kHudComponent_HotSeat, false, false);
}

// ---- messages ----

HudCommentary* HudMan::GetCommentary() const
{
    return dynamic_cast<HudCommentary*>(GetElement(kHudComponent_Commentary));
}

HudSubtitle* HudMan::GetSubtitles() const
{
    return dynamic_cast<HudSubtitle*>(GetElement(kHudComponent_Subtitle));
}

// The time of 0 selects the element's default display time.
void HudMan::ShowCommentary(const char* pszText, bool bClearFirst, bool bClearAtOnce)
{
    ShowCommentaryTimed(pszText, 0, bClearFirst, bClearAtOnce);
}

void HudMan::ShowCommentaryTimed(const char* pszText, uint32_t uMs, bool bClearFirst, bool bClearAtOnce)
{
    HudCommentary* p = GetCommentary();
    // A null text stops the call before the queue is touched, so bClearFirst has no effect then;
    // ClearCommentary is the entry that empties the queue without adding a line. The constant
    // false stands where ShowSubtitle passes its bAlternate.
    if (p && pszText && !HudIsSimulating())
        p->AddLineTimed(pszText, uMs, false, bClearFirst, bClearAtOnce);
}

void HudMan::ClearCommentary()
{
    if (HudCommentary* p = GetCommentary())
        p->Clear(true);
}

void HudMan::ShowSubtitle(const char* pszText, uint32_t uMs, bool bAlternate, bool bClearFirst, bool bClearAtOnce)
{
    HudSubtitle* p = GetSubtitles();
    if (p && pszText && !HudIsSimulating())
        p->AddLineTimed(pszText, uMs, bAlternate, bClearFirst, bClearAtOnce);
}

void HudMan::ClearSubtitles()
{
    if (HudSubtitle* p = GetSubtitles())
        p->Clear(true);
}

// ---- crate labels ----

HudCrateCollect* HudMan::GetCrateCollect() const
{
    return dynamic_cast<HudCrateCollect*>(GetElement(kHudComponent_CrateCollect));
}

void HudMan::ShowCrateContents(const XVector2f& vWorld, const char* pszText)
{
    HudCrateCollect* p = GetCrateCollect();
    // All three tests come before the component is turned on, so a call that has no label to add
    // leaves the shown mask as it was.
    if (!p || !pszText || HudIsSimulating())
        return;
    SetComponentShown(kHudComponent_CrateCollect, true, false);
    p->ShowContents(vWorld, pszText);
}

// ---- speech bubbles ----

HudSpeechBubbles* HudMan::GetSpeechBubbles() const
{
    return dynamic_cast<HudSpeechBubbles*>(GetElement(kHudComponent_SpeechBubbles));
}

// A result of -1 also covers a missing element and a simulated shot, not just a full set of
// bubbles. Callers must test for it before passing the id to HideSpeechBubble, whose parameter is
// unsigned: -1 would arrive there as 4294967295.
int32_t HudMan::ShowSpeechBubble(const char* pszTextId, float x, float y, uint32_t uFlags, uint32_t uPreferred,
                                 float fMaxWidth)
{
    HudSpeechBubbles* p = GetSpeechBubbles();
    if (!p || HudIsSimulating())
        return -1;
    return p->ShowBubble(pszTextId, x, y, uFlags, uPreferred, fMaxWidth);
}

void HudMan::HideSpeechBubble(uint32_t uId)
{
    if (HudSpeechBubbles* p = GetSpeechBubbles())
        p->HideBubble(uId);
}

void HudMan::ResetSpeechBubbles()
{
    if (HudSpeechBubbles* p = GetSpeechBubbles())
        p->Reset();
}
