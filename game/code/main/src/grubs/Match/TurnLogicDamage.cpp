// The turn logic's damage rounds (after an action, at the end of the turn,
// after the water), the vital-grub check, the scientist's health buff,
// the start of sudden death and the sudden-death water rise.
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Match/TurnLogicInternal.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "xbase/XString.h"

using namespace TurnLogicDetail;

// Works through damage one step per call, with m_DamageStep as its memory, and answers true only
// from step 1, once the world is settled and no grub is left to die. With grubs A and B both out
// of health the calls go 1 (finds A), 2 (settles), 3 (starts A's death), 1 (finds B), 2, 3, then 1
// again, which ends the round. The return to step 1 after a death also picks up damage that the
// death itself caused.
bool TurnLogic::RunDamageRound()
{
    TurnGrubServices& rGrubs = GetTurnGrubServices();
    switch (m_Ld.m_DamageStep)
    {
    case 1:
    {
        // Damage lands all at once; deaths play one at a time.
        rGrubs.ApplyPendingDamage();
        // The search must follow ApplyPendingDamage, since it goes by the health left after the
        // damage has landed.
        m_Ld.m_DyingGrub = rGrubs.FindDyingGrub();
        BaseTurnStats* pTurn = Turn();
        GetTurnDirectorHooks().ReactToDamage(pTurn ? pTurn->GetGrubIndex() : ~0u);
        if (IsWorldSettled() && m_Ld.m_DyingGrub == -1)
            return true;
        m_Ld.m_DamageStep = 2;
        return false;
    }
    case 2:
        // Holds here until the world settles. Without a dying grub it goes back to step 1, so
        // damage dealt while things were still moving is applied before the round can end.
        if (IsWorldSettled())
            m_Ld.m_DamageStep = m_Ld.m_DyingGrub != -1 ? 3 : 1;
        return false;
    case 3:
        rGrubs.StartDeath(static_cast<uint32_t>(m_Ld.m_DyingGrub));
        m_Ld.m_DamageStep = 1;
        return false;
    // Other states leave m_DamageStep at 0. Starting a round from there costs one extra call
    // before damage is applied.
    default:
        m_Ld.m_DamageStep = 1;
        return false;
    }
}

// Answers false when a vital grub is dead, after surrendering each team of its alliance. It also
// answers true when there is no team logic or no current round, so callers carry on as if nothing
// were lost. The search stops at the first dead vital grub, so one call surrenders one alliance at
// most.
bool TurnLogic::CheckVitalGrubs()
{
    TeamLogic* pTeams = Teams();
    if (!pTeams)
        return true;
    int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    if (nRound < 0)
        return true;
    uint32_t uTeams = MatchSpec::GetNumTeams();
    for (uint32_t uTeam = 0; uTeam < uTeams && uTeam < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound); ++uTeam)
    {
        uint32_t uGrubs = MatchSpec::GetRoundTeamNumGrubs(static_cast<uint32_t>(nRound), uTeam);
        for (uint32_t uSlot = 0; uSlot < uGrubs; ++uSlot)
        {
            if (!MatchSpec::IsRoundGrubVital(static_cast<uint32_t>(nRound), uTeam, uSlot) ||
                pTeams->IsGrubAlive(static_cast<int32_t>(uTeam), static_cast<int32_t>(uSlot)))
                continue;
            int32_t nAlliance = MatchSpec::GetTeamAlliance(uTeam);
            // The grub's own team shares its own alliance value, so this loop surrenders it
            // together with its allies.
            for (uint32_t uOther = 0; uOther < uTeams && uOther < static_cast<uint32_t>(TeamLogic::kMaxTeamsPerRound); ++uOther)
                if (MatchSpec::GetTeamAlliance(uOther) == nAlliance)
                    pTeams->Surrender(static_cast<int32_t>(uOther));
            return false;
        }
    }
    return true;
}

bool TurnLogic::IsScienceBuffTiming(const char* pszWhen) const { return IsOptionText("ScienceHealthBuffTiming", pszWhen); }

void TurnLogic::ApplyScienceHealthBuff()
{
    BaseTurnStats* pTurn = Turn();
    TurnGrubServices& rGrubs = GetTurnGrubServices();
    if (!pTurn || !rGrubs.IsScientist(pTurn->GetGrubIndex()))
        return;
    // Nothing happens when the amount cannot be read.
    uint32_t uHealth = ReadOptionUint("ScienceHealthBuffHealth", ~0u);
    if (uHealth == ~0u)
        return;
    rGrubs.HealTeam(pTurn->GetTeamIndex(), uHealth);
    // HealTeam works on pending damage, so the health changes only once that is applied. Both
    // callers run this outside a damage round, hence the call here.
    rGrubs.ApplyPendingDamage();
}

void TurnLogic::StartSuddenDeath()
{
    // Set before the checks, so the turn flow moves on to the crates whether or not sudden death
    // begins.
    SetMainState(kMainState_RandomCrates);
    bool bHealth = MatchSpec::GetCurrentRoundSuddenDeathHealth();
    bool bWater = MatchSpec::GetCurrentRoundSuddenDeathWater();
    BaseRoundStats* pRound = Round();
    if (!(bHealth || bWater) || (m_Ld.m_Flags & kTurnFlag_SuddenDeath) || !pRound || pRound->GetRoundTimeLeft() != 0)
        return;
    // Keeps the announcement and the health change to a single time; EnterHotSeat also reads this
    // flag for its panel.
    m_Ld.m_Flags |= kTurnFlag_SuddenDeath;
    TurnHudHooks& rHud = GetTurnHudHooks();
    rHud.ShowCommentary(rHud.GetRandomComment("Com.SuddenDeath."));
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->SetMusic("Fendle/Music", "Fendle/Music/SuddenDeath");
    SoundMan::PlaySound("Fendle/Weapons/SuddenDeathAlert");
    GetTurnWorldHooks().BackgroundSuddenDeath();
    // Only the health option acts at this point. The water option takes effect in RaiseWater, at
    // the end of a turn.
    if (bHealth)
        GetTurnGrubServices().SetSuddenDeathHealth();
}

// Finishes the damage after an action and decides whether the same turn goes on. It gives back the
// controls that EnterActionDamage took away.
void TurnLogic::StateActionDamage()
{
    if (!RunDamageRound())
        return;
    BaseTurnStats* pTurn = Turn();
    if (pTurn)
    {
        // StateTurnRunning goes to the action settle while this flag is set, so a turn that
        // continues must start with it cleared.
        pTurn->SetTurnActionDone(false);
        pTurn->SetGadgetFired(false);
    }
    GetTurnHudHooks().SetGameControlsEnabled(true);
    RaiseEvent("OnDamageApplied");
    if (CheckVitalGrubs())
    {
        if (IsEnderEndingTurn())
            LeaveTurn();
        else
            EnterTurnRunning();
    }
    else
    {
        RaiseEvent("OnDamageApplied");
        SetMainState(kMainState_SettleAfterDamage);
    }
    // Comes after the branch because EnterTurnRunning clears the same flag; set any earlier, it
    // would be lost when the turn goes on.
    if (pTurn)
        pTurn->SetDamageApplied(true);
}

void TurnLogic::StateTurnDamage()
{
    if (!RunDamageRound())
        return;
    // The answer is not needed, as both outcomes lead to the same settle state; the call is made
    // for the surrender.
    CheckVitalGrubs();
    RaiseEvent("OnDamageApplied");
    SetMainState(kMainState_SettleAfterDamage);
}

void TurnLogic::StateWaterDamage()
{
    if (!RunDamageRound())
        return;
    if (IsScienceBuffTiming("end-turn"))
    {
        ApplyScienceHealthBuff();
        SetMainState(kMainState_DelayedEndOfTurn);
    }
    else
        StateDelayedEndOfTurn();
}

// Moves on to the settle after water whether or not the water rises. Once the round ender has
// signalled, the water steps are skipped and the grace period starts at once.
void TurnLogic::RaiseWater()
{
    if (HasRoundEnderSignalled())
    {
        EnterGracePeriod();
        return;
    }
    BaseRoundStats* pRound = Round();
    BaseTurnStats* pTurn = Turn();
    // The whole-number division lets 0 to 999 pass as no time left, while 1000 does not.
    // StartSuddenDeath, by contrast, waits for exactly 0.
    if (MatchSpec::GetCurrentRoundSuddenDeathWater() && pRound && pTurn && pRound->GetRoundTimeLeft() / 1000u == 0)
    {
        // The water manager holds the rise's activity and ends it when the
        // level reaches the target: an activity begun here had no owner to
        // end it, and held every turn after it for the settle check's
        // whole timeout.
        GetTurnWorldHooks().RaiseWater(MatchSpec::GetCurrentRoundWaterRiseRate());
        TurnDirectorHooks& rDirector = GetTurnDirectorHooks();
        // The request id is about to be overwritten, so a shake still active from an earlier rise
        // is withdrawn while its id is known.
        if (m_Ld.m_CameraRequest != TurnDirectorHooks::kNoRequest && rDirector.IsRequestActive(m_Ld.m_CameraRequest))
            rDirector.WithdrawRequest(m_Ld.m_CameraRequest);
        m_Ld.m_CameraRequest = rDirector.RequestShake(kWaterShake);
        SoundMan::PlaySound("Fendle/Weapons/SuddenDeathWaterRise");
    }
    SetMainState(kMainState_SettleAfterWater);
}
