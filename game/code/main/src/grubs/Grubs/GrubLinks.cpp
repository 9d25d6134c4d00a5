/*
 * Connects the grub manager, tracker and statistics to the hook interfaces of the turn logic,
 * match flow, sound, exit points, poser, director and cameras. Each link is one static object that
 * looks its singletons up on every call, so it can be asked while no manager or tracker exists and
 * then gives a neutral answer or passes the question on. Install puts the links in and remembers
 * what answered before where a chain is kept. Removing them puts those earlier answers back.
 */
#include "grubs/Grubs/GrubLinks.h"

#include <cstdint>

#include <strings.h>

#include "grubs/Director/CameraManHooksChain.h"
#include "grubs/Director/DirectorHooks.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubPoserHooks.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExitPointMan.h"
#include "grubs/World/SoundMan.h"

namespace
{
GrubMan* Man() { return GrubMan::GetInstance(); }

// A grub of the round by index, without a report for one that is not.
Grub* FindGrub(uint32_t uGrub)
{
    // The bound comes before the cast: an index above INT32_MAX would otherwise turn negative.
    // Every failure, a missing manager included, gives null.
    GrubMan* pMan = Man();
    return pMan && uGrub <= static_cast<uint32_t>(INT32_MAX) ? pMan->FindGrub(static_cast<int32_t>(uGrub)) : nullptr;
}

// Serves the turn logic. The methods that leave their index unnamed act on the manager's own
// current grub, which PrepareTurn sets from the turn statistics, so PrepareTurn has to come before
// them in a turn.
class TurnServices : public TurnGrubServices
{
public:
    bool IsGrubInPlay(uint32_t uGrub) override
    {
        Grub* pGrub = FindGrub(uGrub);
        // With no such grub the base class decides.
        return pGrub ? pGrub->IsInPlay() : TurnGrubServices::IsGrubInPlay(uGrub);
    }
    // The turn statistics already name the grub.
    void PrepareTurn(uint32_t) override
    {
        if (GrubMan* pMan = Man())
            pMan->StartCurrentGrubTurn();
    }
    // The grub is chosen and the turn runs: its marker goes and it may move.
    void ClearSelectionMark(uint32_t uGrub) override
    {
        if (Grub* pGrub = FindGrub(uGrub))
            pGrub->SetTargetMarker(false);
        // StartCurrentGrubTurn set this lock, so until this call the chosen grub has control but
        // is held in place.
        if (GrubMan* pMan = Man())
            pMan->ClearCurrentGrubMovementLock();
    }
    void StartRetreat(uint32_t) override
    {
        if (GrubMan* pMan = Man())
            pMan->MarkCurrentGrubTurnDone();
    }
    void EndTurn(uint32_t) override
    {
        if (GrubMan* pMan = Man())
            pMan->EndCurrentGrubTurn();
    }
    void ApplyEndOfTurnEffects() override
    {
        if (GrubMan* pMan = Man())
        {
            pMan->ApplyPoisonToAll();
            pMan->ApplyDrowningToAll();
        }
    }
    void ApplyPendingDamage() override
    {
        if (GrubMan* pMan = Man())
            pMan->ApplyAllPendingDamage();
    }
    // The answer is -1 when no grub is waiting to die, and also when there is no manager.
    int32_t FindDyingGrub() override { return Man() ? Man()->FindGrubToKill() : -1; }
    void StartDeath(uint32_t uGrub) override
    {
        // The range is tested here because KillGrub looks the grub up through GetGrubByIndex,
        // which reports an index outside the round.
        if (GrubMan* pMan = Man(); pMan && uGrub < pMan->GetNumGrubs())
            pMan->KillGrub(static_cast<int32_t>(uGrub));
    }
    void SetSuddenDeathHealth() override
    {
        if (GrubMan* pMan = Man())
            pMan->SetAllGrubsHealthToOne();
    }
    bool IsScientist(uint32_t uGrub) override
    {
        // The class comes from the statistics, so the grub's presence in this round is checked
        // first.
        return FindGrub(uGrub) && GrubMan::IsScientist(static_cast<int32_t>(uGrub));
    }
    void HealTeam(uint32_t uTeam, uint32_t uHealth) override
    {
        if (GrubMan* pMan = Man())
            pMan->HealTeam(static_cast<int32_t>(uTeam), uHealth);
    }
    const char* GetGrubName(uint32_t uGrub) override
    {
        Grub* pGrub = FindGrub(uGrub);
        return pGrub ? pGrub->GetName().c_str() : "";
    }
};

// A link in the match flow's chain. Questions that are not about grubs go straight to Next(), and
// the grub questions go there only when the tracker or manager is missing. WakeGrub is the
// exception: without a grub it does nothing.
class FlowHooks : public MatchFlowHooks
{
public:
    MatchFlowHooks* m_pNext = nullptr;
    // Until Install has stored an earlier answerer, the plain base object stands in, so there is
    // always something to call.
    MatchFlowHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    bool IsPayloadPoolExhausted(int32_t nEquipID) override { return Next().IsPayloadPoolExhausted(nEquipID); }
    bool CanHoldInCave(int32_t nEquipID) override { return Next().CanHoldInCave(nEquipID); }
    uint32_t RequestCameraLock(uint32_t uPriority) override { return Next().RequestCameraLock(uPriority); }
    void SetCameraTarget(uint32_t uRequest, const float afPosition[3]) override { Next().SetCameraTarget(uRequest, afPosition); }
    void WithdrawCameraRequest(uint32_t uRequest) override { Next().WithdrawCameraRequest(uRequest); }
    bool IsActivityBusy() override { return Next().IsActivityBusy(); }

    bool GetGrubPosition(uint32_t uGrubIndex, float afPosition[3]) override
    {
        GrubTracker* pTracker = GrubTracker::GetInstance();
        // The index is checked against the tracker's count, not the manager's, since the tracker
        // supplies the position.
        if (!pTracker || uGrubIndex >= pTracker->GetCount())
            return Next().GetGrubPosition(uGrubIndex, afPosition);
        // The tracker knows only x and y, so the third coordinate is set to zero here.
        afPosition[2] = 0.0f;
        pTracker->GetGrubPosition(static_cast<int32_t>(uGrubIndex), afPosition[0], afPosition[1]);
        return true;
    }
    void WakeGrub(uint32_t uGrubIndex) override
    {
        if (Grub* pGrub = FindGrub(uGrubIndex))
            pGrub->SetKnockedOut(false);
    }
    bool HasPendingDamage(uint32_t uAlliance) override
    {
        GrubMan* pMan = Man();
        // An existing manager has the last word: its "no" is not put to the next link.
        return pMan ? pMan->AllianceHasPendingDamage(uAlliance) : Next().HasPendingDamage(uAlliance);
    }

private:
    MatchFlowHooks m_Default;
};

// Answers the sound manager about grubs. The reference point and the narration bank can fall
// through to m_pNext, which Install fills before this object is set as the hooks.
class SoundHooks : public SoundManHooks
{
public:
    SoundManHooks* m_pNext = nullptr;

    bool HasGrubTracker() override { return GrubTracker::GetInstance() != nullptr; }
    void GetGrubPosition(uint32_t uGrub, float& x, float& y) override
    {
        // The outputs are cleared first, so a missing tracker or an index past its count yields
        // the origin and not stale values.
        x = y = 0.0f;
        GrubTracker* pTracker = GrubTracker::GetInstance();
        if (pTracker && uGrub < pTracker->GetCount())
            pTracker->GetGrubPosition(static_cast<int32_t>(uGrub), x, y);
    }
    float GetSpeechPitch(uint32_t uGrub) override
    {
        GrubStats* pStats = GrubStats::FindInstance();
        // The limit is the size of the statistics, not the number of grubs in the round. Outside
        // it the pitch is 0.
        return pStats && uGrub < static_cast<uint32_t>(GrubStats::kMaxGrubs) ? pStats->GetSpeechPitch(static_cast<int32_t>(uGrub)) : 0.0f;
    }
    // A sound played by its name alone (a swap, a torch, a bomb of water, a
    // lock-on) is heard where the cameras look: the point they store in the
    // turn's statistics each step. Left at the origin it came from the
    // corner of the world, off to one side or too far off to be heard.
    bool GetReferencePoint(float& x, float& y) override
    {
        if (const BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        {
            const float* af = pTurn->GetCameraTarget();
            x = af[0];
            y = af[1];
            return true;
        }
        return m_pNext->GetReferencePoint(x, y);
    }
    const char* GetCurrentRoundNarrationBank() override { return m_pNext->GetCurrentRoundNarrationBank(); }
};

TurnServices g_TurnServices;
TurnGrubServices* g_pPreviousTurnServices = nullptr;
FlowHooks g_FlowHooks;
SoundHooks g_SoundHooks;

uint32_t ExitGrubCount()
{
    GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker ? pTracker->GetCount() : 0;
}

// Fills one entry for the exit points. It returns false, with the output untouched, for a slot
// past the tracker's count or one without a grub.
bool ExitGrub(uint32_t uSlot, ExitPointGrub* pOut)
{
    GrubTracker* pTracker = GrubTracker::GetInstance();
    if (!pTracker || uSlot >= pTracker->GetCount() || !pOut)
        return false;
    Grub* pGrub = pTracker->GetGrub(static_cast<int32_t>(uSlot));
    if (!pGrub)
        return false;
    pOut->bInPlay = pGrub->IsInPlay();
    pTracker->GetGrubPosition(static_cast<int32_t>(uSlot), pOut->x, pOut->y);
    // The field is unsigned, so a grub without a team (a negative index) is given as team 0.
    pOut->uTeam = pGrub->GetTeamIndex() >= 0 ? static_cast<uint32_t>(pGrub->GetTeamIndex()) : 0u;
    pOut->Owner = pGrub->GetHandle();
    return true;
}

void ExitTakeOutOfPlay(uint32_t uSlot)
{
    GrubTracker* pTracker = GrubTracker::GetInstance();
    Grub* pGrub = pTracker && uSlot < pTracker->GetCount() ? pTracker->GetGrub(static_cast<int32_t>(uSlot)) : nullptr;
    // The test keeps a grub that is already out from being taken out a second time.
    if (pGrub && pGrub->IsInPlay())
        pGrub->SetInPlay(false, true);
}
} // namespace

namespace
{
// The grub poser's teams: the team logic's grub of a slot and the match
// spec's speech bank of the team. The effects keep their defaults.
class PoserLink : public GrubPoserHooks
{
public:
    int32_t GetGrubIdent(int32_t nTeam, int32_t nUnit) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        return pTeams ? pTeams->GetGrubIdent(nTeam, nUnit) : -1;
    }
    const char* GetSpeechBank(int32_t nTeam) override
    {
        // Team numbers outside the match get an empty bank name and leave the last one in m_Bank
        // alone.
        if (nTeam < 0 || static_cast<uint32_t>(nTeam) >= MatchSpec::GetNumTeams())
            return "";
        m_Bank = MatchSpec::GetTeamSpeechBank(static_cast<uint32_t>(nTeam));
        return m_Bank;
    }

private:
    // The last bank asked for: the caller reads it before asking again.
    XString m_Bank;
};
PoserLink g_PoserLink;

// The scene director's grub facts: a grub's class (the scenes that refuse a
// class skip it) and whether an actor is a grub in the water (its acting
// then waits). The rest stays with the director's own defaults.
class DirectorLink : public DirectorHooks
{
public:
    DirectorHooks* m_pPrevious = nullptr;

    int32_t GetGrubClass(int32_t nTeam, int32_t nUnit) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        const GrubStats* pStats = GrubStats::FindInstance();
        // A missing team logic gives -1, which then skips the class look-up below.
        const int32_t nGrub = pTeams ? pTeams->GetGrubIdent(nTeam, nUnit) : -1;
        const char* pszClass = pStats && nGrub >= 0 ? pStats->GetClassName(nGrub) : nullptr;
        if (!pszClass)
            return -1;
        static const char* const c_apszClasses[] = {"Heavy", "Soldier", "Scout", "Scientist"};
        // The position in the table is the class number handed back: "scout" in any letter case
        // gives 2. A name not in the table ends as -1.
        for (int32_t n = 0; n < 4; ++n)
            if (strcasecmp(pszClass, c_apszClasses[n]) == 0)
                return n;
        return -1;
    }
    bool IsInWater(TrackableHandle hActor) override
    {
        // The cast gives null for an actor of another kind, so only a real grub can be in the
        // water here.
        const Grub* pGrub = dynamic_cast<const Grub*>(Trackable::Find(hActor));
        return pGrub && pGrub->TestA(kGrubA_InWater);
    }
};
DirectorLink g_DirectorLink;

// The cameras centre on the current grub at the player's asking.
class CameraLink : public CameraManHooksChain
{
public:
    bool GetCurrentGrubPosition(float* pfX, float* pfY) override
    {
        GrubTracker* pTracker = GrubTracker::GetInstance();
        float x = 0.0f, y = 0.0f;
        // The caller's values are written only once the tracker has a position. Otherwise the next
        // link in the chain gets the same pointers.
        if (!pTracker || !pTracker->GetCurrentGrubPosition(x, y))
            return Next().GetCurrentGrubPosition(pfX, pfY);
        *pfX = x;
        *pfY = y;
        return true;
    }
};
CameraLink g_CameraLink;
} // namespace

namespace GrubLinks
{
void Install(bool bInstall)
{
    if (bInstall)
    {
        // The turn services stand for the whole set. Without this return a second install would
        // store each link as its own predecessor, and a question passed on would call itself
        // without end.
        if (&GetTurnGrubServices() == &g_TurnServices)
            return;
        GrubPoserHooks::Set(&g_PoserLink);
        g_pPreviousTurnServices = SetTurnGrubServices(&g_TurnServices);
        g_FlowHooks.m_pNext = SetMatchFlowHooks(&g_FlowHooks);
        // The present hooks must be read before SetHooks replaces them, or the link would point to
        // itself.
        g_SoundHooks.m_pNext = &SoundMan::GetHooks();
        SoundMan::SetHooks(&g_SoundHooks);
        ExitPointHooks& rExit = ExitPointMan::GetHooks();
        // This seam is a structure of function pointers, so the three grub entries are changed in
        // place and its other entries stay as they are.
        rExit.GetGrubCount = &ExitGrubCount;
        rExit.GetGrub = &ExitGrub;
        rExit.TakeGrubOutOfPlay = &ExitTakeOutOfPlay;
        g_DirectorLink.m_pPrevious = SetDirectorHooks(&g_DirectorLink);
        g_CameraLink.Install(true);
        GrubMan::InstallNatives(true);
        return;
    }
    GrubMan::InstallNatives(false);
    g_CameraLink.Install(false);
    // Here and below, a link is taken out only while it is still the one in place. If something
    // else was set after it, that stays.
    if (&GetDirectorHooks() == &g_DirectorLink)
        SetDirectorHooks(g_DirectorLink.m_pPrevious);
    if (&GrubPoserHooks::Get() == &g_PoserLink)
        GrubPoserHooks::Set(nullptr);
    ExitPointHooks& rExit = ExitPointMan::GetHooks();
    // A freshly made structure carries the default functions, so the entries go back to those and
    // not to whatever stood there before Install.
    const ExitPointHooks defaults;
    rExit.GetGrubCount = defaults.GetGrubCount;
    rExit.GetGrub = defaults.GetGrub;
    rExit.TakeGrubOutOfPlay = defaults.TakeGrubOutOfPlay;
    if (&SoundMan::GetHooks() == &g_SoundHooks)
        SoundMan::SetHooks(g_SoundHooks.m_pNext);
    if (&GetMatchFlowHooks() == &g_FlowHooks)
        SetMatchFlowHooks(g_FlowHooks.m_pNext);
    if (&GetTurnGrubServices() == &g_TurnServices)
        SetTurnGrubServices(g_pPreviousTurnServices);
}
} // namespace GrubLinks
