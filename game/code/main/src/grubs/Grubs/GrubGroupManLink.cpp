/*
 * Connects the speech manager and the running round in both directions, through two objects that
 * Install puts in place. One answers the manager's questions by asking the match specification,
 * team logic, grub tracker or turn statistics at the moment of the call; the other forwards grub
 * events to GrubGroupMan. When a singleton is absent or an index fails its check, the answer is a
 * neutral one such as -1, 0, false or an empty string. The only data held here are the strings
 * behind the returned text pointers.
 */
#include "grubs/Grubs/GrubGroupManLink.h"

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "xbase/XString.h"

namespace
{
// Accepts 0 up to, but not including, the match's team count: with 2 teams only 0 and 1 pass. The
// methods below use it before casting an index to the unsigned type that MatchSpec takes.
bool IsTeam(int32_t nTeam)
{
    return nTeam >= 0 && uint32_t(nTeam) < MatchSpec::GetNumTeams();
}

// IsTeam has to stay first: the short circuit keeps GetTeamNumGrubs from being asked about a team
// the match does not have.
bool IsUnit(int32_t nTeam, int32_t nUnit)
{
    return IsTeam(nTeam) && nUnit >= 0 && uint32_t(nUnit) < MatchSpec::GetTeamNumGrubs(uint32_t(nTeam));
}

// True only when the tracker exists, which is why the methods below call through
// GrubTracker::GetInstance() without a null test once this has passed.
bool IsTracked(int32_t nGrub)
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    return pTracker && nGrub >= 0 && uint32_t(nGrub) < pTracker->GetCount();
}

class Link : public GrubGroupManHooks
{
public:
    const char* GetTeamSpeechBank(int32_t nTeam) override
    {
        m_Bank = IsTeam(nTeam) ? MatchSpec::GetTeamSpeechBank(uint32_t(nTeam)) : XString();
        return m_Bank;
    }
    const char* GetTeamGrubClass(int32_t nTeam, int32_t nUnit) override
    {
        m_Class = IsUnit(nTeam, nUnit) ? MatchSpec::GetTeamGrubClass(uint32_t(nTeam), uint32_t(nUnit)) : XString();
        return m_Class;
    }
    const char* GetTeamVictoryDance(int32_t nTeam) override
    {
        m_Dance = IsTeam(nTeam) ? MatchSpec::GetTeamVictoryDance(uint32_t(nTeam)) : XString();
        return m_Dance;
    }
    int32_t GetAllianceCount() override { return int32_t(MatchSpec::GetNumAlliances()); }
    int32_t GetAllianceTeamCount(int32_t nAlliance) override
    {
        return nAlliance >= 0 && nAlliance < GetAllianceCount() ? int32_t(MatchSpec::GetAllianceNumTeams(uint32_t(nAlliance)))
                                                                : 0;
    }
    int32_t GetAllianceTeam(int32_t nAlliance, int32_t nSlot) override
    {
        // A bad alliance fails here as well, because GetAllianceTeamCount gives 0 for it and no
        // slot from 0 up is below 0.
        if (nSlot < 0 || nSlot >= GetAllianceTeamCount(nAlliance))
            return -1;
        return int32_t(MatchSpec::GetAllianceTeam(uint32_t(nAlliance), uint32_t(nSlot)));
    }
    int32_t GetTeamGrubCount(int32_t nTeam) override
    {
        return IsTeam(nTeam) ? int32_t(MatchSpec::GetTeamNumGrubs(uint32_t(nTeam))) : 0;
    }

    // TeamLogic answers when it exists. The tracker is asked only in its absence, and then only
    // for an index it holds; a negative index gives -1 either way.
    int32_t GetGrubTeam(int32_t nGrub) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        if (pTeams && nGrub >= 0)
            return pTeams->GetGrubTeam(nGrub);
        return IsTracked(nGrub) ? GrubTracker::GetInstance()->GetGrubTeam(nGrub) : -1;
    }
    int32_t GetGrubUnit(int32_t nGrub) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        return pTeams && nGrub >= 0 ? pTeams->GetGrubSlot(nGrub) : -1;
    }
    int32_t GetGrubIndex(int32_t nTeam, int32_t nUnit) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        return pTeams && IsUnit(nTeam, nUnit) ? pTeams->GetGrubIdent(nTeam, nUnit) : -1;
    }
    TrackableHandle GetGrubActor(int32_t nGrub) override
    {
        return IsTracked(nGrub) ? GrubTracker::GetInstance()->GetGrubHandle(nGrub) : TrackableHandle();
    }
    float GetPoisonDamage(int32_t nGrub) override
    {
        const Grub* pGrub = IsTracked(nGrub) ? GrubTracker::GetInstance()->GetGrub(nGrub) : nullptr;
        return pGrub ? pGrub->GetData().m_PoisonTotal : 0.0f;
    }
    bool IsPoisoned(int32_t nGrub) override
    {
        return IsTracked(nGrub) && GrubTracker::GetInstance()->IsGrubPoisoned(nGrub);
    }
    bool IsGrubPlayable(int32_t nTeam, int32_t nUnit) override
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        return pTeams && IsUnit(nTeam, nUnit) && pTeams->IsGrubPlayable(nTeam, nUnit);
    }

    // A turn whose grub index is at or past kMaxGrubsPerRound counts as having no current grub and
    // gives -1, the same answer as when there are no turn statistics.
    int32_t GetCurrentGrub() override
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        return pTurn && pTurn->GetGrubIndex() < GrubMan::kMaxGrubsPerRound ? int32_t(pTurn->GetGrubIndex()) : -1;
    }
    int32_t GetCurrentTeam() override
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        return pTurn && IsTeam(int32_t(pTurn->GetTeamIndex())) ? int32_t(pTurn->GetTeamIndex()) : -1;
    }

    int32_t FindNearestGrub(float x, float y) override
    {
        const GrubTracker* pTracker = GrubTracker::GetInstance();
        return pTracker ? pTracker->FindNearestGrub(x, y) : -1;
    }
    int32_t FindNearestTeamMate(int32_t nGrub) override
    {
        return IsTracked(nGrub) ? GrubTracker::GetInstance()->FindNearestTeamMate(nGrub) : -1;
    }
    int32_t FindNearestOtherTeamGrub(int32_t nGrub) override
    {
        return IsTracked(nGrub) ? GrubTracker::GetInstance()->FindNearestOtherTeamGrub(nGrub) : -1;
    }
    int32_t FindNearestGrubTo(int32_t nGrub) override
    {
        return IsTracked(nGrub) ? GrubTracker::GetInstance()->FindNearestGrubTo(nGrub) : -1;
    }

private:
    // Each string keeps the last answer of its getter alive, since the getters return plain
    // pointers and a local string would be gone on return. The next call of the same getter
    // replaces the text, so a caller that needs the answers for two teams or two grubs at once
    // must copy the first.
    XString m_Bank;
    XString m_Class;
    XString m_Dance;
};

Link g_Link;

// The grubs' events reach the speech manager when there is one.
class GrubEvents : public GrubSpeechHooks
{
public:
    void OnPoisoned(int32_t nGrub) override { Call(&GrubGroupMan::OnPoisoned, nGrub); }
    void OnShallowDrown(int32_t nGrub) override { Call(&GrubGroupMan::OnShallowDrown, nGrub); }
    void OnDWaterDeath(int32_t nGrub) override { Call(&GrubGroupMan::OnDWaterDeath, nGrub); }
    void OnTouchDWater(int32_t nGrub) override { Call(&GrubGroupMan::OnTouchDWater, nGrub); }
    void OnFireDamage(int32_t nGrub) override { Call(&GrubGroupMan::OnFireDamage, nGrub); }
    void OnRevengeHit(int32_t nGrub) override { Call(&GrubGroupMan::OnRevengeHit, nGrub); }
    void OnWaterDeath(int32_t nGrub) override { Call(&GrubGroupMan::OnWaterDeath, nGrub); }
    void OnGrubDeath(int32_t nGrub) override { Call(&GrubGroupMan::OnGrubDeath, nGrub); }
    void OnJump(int32_t nGrub) override { Call(&GrubGroupMan::OnJump, nGrub); }
    void OnObjectImpact(int32_t nGrub) override { Call(&GrubGroupMan::OnObjectImpact, nGrub); }
    void OnNearObject(int32_t nGrub) override { Call(&GrubGroupMan::OnNearObject, nGrub); }
    void OnBounce() override { Call(&GrubGroupMan::OnBounce); }
    void OnLowHealth() override { Call(&GrubGroupMan::OnLowHealth); }
    void OnDamage(int32_t nGrub, int32_t nAmount) override { Call(&GrubGroupMan::OnDamage, nGrub, nAmount); }
    void OnGreeting(int32_t nGrub, int32_t nOther) override { Call(&GrubGroupMan::OnGreeting, nGrub, nOther); }
    void SayBucket(int32_t nGrub, const char* pszBucket) override { Call(&GrubGroupMan::SayLine, nGrub, pszBucket); }

private:
    // Looks the manager up for each event and drops the event when there is none, so the hooks can
    // stay installed while no GrubGroupMan exists. The parameter types P and the argument types A
    // are deduced separately, so the arguments convert to what the member function takes instead
    // of having to match it exactly.
    template <class... P, class... A>
    static void Call(void (GrubGroupMan::*pfn)(P...), A... args)
    {
        if (GrubGroupMan* p = GrubGroupMan::GetInstance())
            (p->*pfn)(args...);
    }
};

GrubEvents g_Events;
} // namespace

namespace GrubGroupManLink
{
void Install(bool bInstall)
{
    if (bInstall)
    {
        SetGrubGroupManHooks(&g_Link);
        GrubSpeechHooks::Set(&g_Events);
        return;
    }
    // The address is compared first so that hooks installed by someone else since then stay in
    // place. The two halves are tested separately because one may have been replaced while the
    // other is still the one from here.
    if (&GetGrubGroupManHooks() == &g_Link)
        SetGrubGroupManHooks(nullptr);
    if (&GrubSpeechHooks::Get() == &g_Events)
        GrubSpeechHooks::Set(nullptr);
}
} // namespace GrubGroupManLink

