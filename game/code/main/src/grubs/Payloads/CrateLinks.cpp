/*
 * Connects the crates to the rest of the game through three hook objects: one for the turn logic,
 * one for the interaction bots and one for the physics handlers. Install puts them in place and
 * takes them out again. The first two are links in chains, and many of their methods pass a
 * question to Next() when the entity is of another class or the manager needed does not exist. The
 * physics one has no chain and answers false or -1 instead.
 */
#include "grubs/Payloads/CrateLinks.h"

#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnWorldHooksChain.h"
#include "grubs/Payloads/CratePayload.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/InteractionBotHooksChain.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/TurnTrace.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "script/ScriptValue.h"

namespace
{
// Gives null for a null entity or one of another class, so callers need a single test. IsKindOf
// makes the static_cast valid and lets classes derived from the crate through.
CratePayload* AsCrate(PhysicalEntity* pEntity)
{
    return pEntity && pEntity->GetClass()->IsKindOf(&CratePayload::c_class) ? static_cast<CratePayload*>(pEntity)
                                                                            : nullptr;
}

Grub* AsGrub(PhysicalEntity* pEntity)
{
    return pEntity && pEntity->GetClass()->IsKindOf(&Grub::c_class) ? static_cast<Grub*>(pEntity) : nullptr;
}

// The pools that CountCrates goes through; a crate kind left out of this list would not be
// counted.
const int32_t kCrateKinds[] = {kPayload_HealthCrate, kPayload_WeaponCrate, kPayload_UtilityCrate, kPayload_CoinCrate};

class CrateTurnLink : public TurnWorldHooksChain
{
public:
    uint32_t CountCrates() override
    {
        PayloadMan* pMan = PayloadMan::GetInstance();
        if (!pMan)
            return Next().CountCrates();
        // Pool slots may be empty or hold a crate that is not in play, and neither counts. Once
        // there is a payload manager its count is final, even at zero, and the chain is not asked.
        uint32_t n = 0;
        for (int32_t Kind : kCrateKinds)
            for (uint32_t i = 0; i < pMan->GetPoolSize(Kind); ++i)
                if (BasePayload* p = pMan->GetPoolPayload(Kind, i); p && p->IsInPlay())
                    ++n;
        return n;
    }
    bool AnyWeaponInCrates() override { return CrateWeapon::HasAnyItem(); }
    bool AnyUtilityInCrates() override { return CrateUtility::HasAnyItem(); }
};

// The crate bots' questions: crates answer for themselves, the collection
// is paid from the game's grubs, teams, scripts and tallies; the world
// text goes on down the chain.
class CrateBotLink : public InteractionBotHooksChain
{
public:
    bool IsCrate(PhysicalEntity* pEntity) override { return AsCrate(pEntity) || Next().IsCrate(pEntity); }
    // Answers for payloads of every kind, not just crates, as Settle does. The && binds tighter
    // than the ?:, so a null entity gives a null p without reaching GetClass and goes on down the
    // chain.
    bool IsAtRest(PhysicalEntity* pPayload) override
    {
        if (BasePayload* p = pPayload && pPayload->GetClass()->IsKindOf(&BasePayload::c_class)
                                 ? static_cast<BasePayload*>(pPayload)
                                 : nullptr)
            return p->IsSettled();
        return Next().IsAtRest(pPayload);
    }
    void Settle(PhysicalEntity* pPayload) override
    {
        if (BasePayload* p = pPayload && pPayload->GetClass()->IsKindOf(&BasePayload::c_class)
                                 ? static_cast<BasePayload*>(pPayload)
                                 : nullptr)
            p->OnSettled();
        else
            Next().Settle(pPayload);
    }
    // For a crate, delayed destruction means lighting its fuse.
    void DelayedDestruction(PhysicalEntity* pPayload) override
    {
        if (CratePayload* p = AsCrate(pPayload))
            p->LightFuse();
        else
            Next().DelayedDestruction(pPayload);
    }
    bool IsInvulnerable(PhysicalEntity* pCrate) override
    {
        CratePayload* p = AsCrate(pCrate);
        return p ? p->IsInvincible() : Next().IsInvulnerable(pCrate);
    }
    bool IsCollected(PhysicalEntity* pCrate) override
    {
        CratePayload* p = AsCrate(pCrate);
        return p ? p->IsCollected() : Next().IsCollected(pCrate);
    }
    void Collect(PhysicalEntity* pCrate) override
    {
        if (CratePayload* p = AsCrate(pCrate))
            p->Collect();
        else
            Next().Collect(pCrate);
    }
    CrateContents GetContents(PhysicalEntity* pCrate) override
    {
        CratePayload* p = AsCrate(pCrate);
        if (!p)
            return Next().GetContents(pCrate);
        CrateContents c;
        // The names cross here: nContents takes the crate's payload handle, while what the crate
        // calls its contents goes into nEquipment.
        c.nContents = static_cast<int32_t>(p->GetPayloadHandle());
        c.nQuantity = static_cast<int32_t>(p->GetQuantity());
        c.nEquipment = static_cast<int32_t>(p->GetContents());
        c.bBoobyTrapped = p->IsBoobyTrapped();
        return c;
    }
    void ExplodeBoobyTrap(float x, float y, const char* pszSound) override
    {
        ExplosionMan* pExplosions = ExplosionMan::GetInstance();
        if (!pExplosions)
            return Next().ExplodeBoobyTrap(x, y, pszSound);
        // The explosion is marked as a trapped crate's by these words in its story. The story is
        // released once Explode has returned, and the sound is played only if one is named.
        const uint32_t uStory = PayloadCommon::AddWords(PayloadCommon::BaseStory(), "Source Crate BoobyTrapped");
        const float af[2] = {x, y};
        pExplosions->Explode(af, uStory, "BazookaExplosionFX", true);
        GetStoryHooks().Release(uStory);
        if (pszSound)
            SoundMan::PlaySoundAt(pszSound, x, y, 0, nullptr, nullptr);
    }
    PhysicalEntity* GetCurrentGrub() override
    {
        GrubMan* pGrubs = GrubMan::GetInstance();
        // With a grub manager present its answer stands, even when there is no current grub.
        return pGrubs ? pGrubs->GetCurrentGrub() : Next().GetCurrentGrub();
    }
    int32_t GetTeam(PhysicalEntity* pGrub) override
    {
        Grub* p = AsGrub(pGrub);
        return p ? p->GetTeamIndex() : Next().GetTeam(pGrub);
    }
    std::string GetClassName(PhysicalEntity* pGrub) override
    {
        Grub* p = AsGrub(pGrub);
        if (!p)
            return Next().GetClassName(pGrub);
        // A grub that is not a scientist gets an empty name, which is a full answer and is not
        // passed on.
        return GrubMan::IsScientist(p->GetGrubIndex()) ? "Scientist" : "";
    }
    std::vector<PhysicalEntity*> GetTeamGrubs(int32_t nTeam) override
    {
        GrubMan* pGrubs = GrubMan::GetInstance();
        if (!pGrubs)
            return Next().GetTeamGrubs(nTeam);
        std::vector<PhysicalEntity*> grubs;
        // Goes by index, so the grubs come out in index order; empty slots are skipped, and a team
        // without grubs gives an empty list.
        for (uint32_t i = 0; i < pGrubs->GetNumGrubs(); ++i)
            if (Grub* p = pGrubs->GetGrubByIndex(static_cast<int32_t>(i)); p && p->GetTeamIndex() == nTeam)
                grubs.push_back(p);
        return grubs;
    }
    // A health story delivered to the grub: "Damage-Health" the negative
    // amount, with the crate as its source when asked.
    void Heal(PhysicalEntity* pGrub, int32_t nAmount, bool bCrateSource) override
    {
        if (!AsGrub(pGrub))
            return Next().Heal(pGrub, nAmount, bCrateSource);
        StoryHooks& rStory = GetStoryHooks();
        StoryHelper* pHelper = rStory.GetHelper();
        // The helper is opened on the base story, filled and then closed, and only closing it
        // yields the id to deliver.
        rStory.Open(pHelper, PayloadCommon::BaseStory());
        if (bCrateSource)
            rStory.AppendWords(pHelper, "Source Crate");
        // Healing is damage below zero: an nAmount of 25 is sent as -25.
        rStory.AddValue(pHelper, "Damage-Health", -static_cast<float>(nAmount));
        const StoryId Story = rStory.Close(pHelper);
        // No story was made, so there is nothing to deliver or to release.
        if (Story == ~0u)
            return;
        pGrub->ReceiveStory(Story);
        rStory.Release(Story);
    }
    void AddTally(PhysicalEntity* pGrub, CrateTally eTally) override
    {
        if (Grub* p = AsGrub(pGrub))
            GetTallyMan().CountCrateCollected(p->GetGrubIndex(), static_cast<int32_t>(eTally));
        // Passed on whether or not the grub was counted here, unlike most calls of this class, so
        // that links further down can keep tallies too. AddMatchTotal does the same.
        Next().AddTally(pGrub, eTally);
    }
    // The contents of health and weapon crates count towards the turn's
    // statistics counters (health 13, weapon rounds 8).
    void AddMatchTotal(CrateTally eTally, int32_t nAmount) override
    {
        // Amounts of zero or less are kept out because the cast to unsigned would turn -1 into
        // 4294967295. Each tally other than health and coins goes to counter 8.
        if (nAmount > 0 && eTally != kCrateTally_Coins)
            GetStatsMan().AddToCounter(eTally == kCrateTally_Health ? 13u : 8u, static_cast<uint32_t>(nAmount));
        Next().AddMatchTotal(eTally, nAmount);
    }
    void AddCoins(int32_t nTeam, int32_t nCoins) override
    {
        if (TeamLogic* pTeams = TeamLogic::GetInstance())
            pTeams->AddCoins(nTeam, nCoins);
        else
            Next().AddCoins(nTeam, nCoins);
    }
    // The sign is tested before the cast, so a team of -1 is simply not a computer team and does
    // not become a huge index.
    bool IsTeamCpu(int32_t nTeam) override { return nTeam >= 0 && MatchSpec::IsTeamCpu(static_cast<uint32_t>(nTeam)); }
    void AddAmmo(int32_t nTeam, int32_t nEquipment, int32_t nQuantity) override
    {
        if (TeamLogic* pTeams = TeamLogic::GetInstance())
            pTeams->AddAmmo(nTeam, nEquipment, static_cast<uint32_t>(nQuantity));
        else
            Next().AddAmmo(nTeam, nEquipment, nQuantity);
    }
    bool IsWeapon(int32_t nEquipment) override { return EquipEnum::IsWeapon(nEquipment); }
    std::string GetEquipPrompt(int32_t nEquipment) override
    {
        // Only 0 to kEquip_Max - 1 may be used to look up a name; other values go down the chain.
        if (nEquipment < 0 || nEquipment >= kEquip_Max)
            return Next().GetEquipPrompt(nEquipment);
        return std::string("Gui.WeaponPanel.") + EquipEnum::GetEquipName(nEquipment) + ".Prompt";
    }
    void SetScriptGlobal(const char* pszName, int32_t nValue) override
    {
        if (!Script::IsInitialised() || !pszName)
            return Next().SetScriptGlobal(pszName, nValue);
        // Globals are found by the hash of their name. The value is written through the reference
        // to the global itself, since setting the local copy would not be the same thing. If the
        // reference cannot be had, nothing is set and the chain is not asked.
        Script::Value global = Script::FindGlobal(Script::Token::CalcHash(pszName));
        Script::Value* pTarget = nullptr;
        if (XSUCCEEDED(global.GetXref(&pTarget)) && pTarget)
            pTarget->SetSint(nValue);
    }
    void CallScript(const char* pszEvent) override
    {
        // A scripted run logs the collection's event with the turn's own, so
        // its log shows which crates were collected; the computer player's
        // trials collect nothing that happened.
        if (pszEvent && !PayloadCommon::IsSimulating())
            TurnTrace::NoteEvent(pszEvent);
        // The script is called in trials as well; only the note in the log above is held back
        // there.
        if (Script::IsInitialised() && pszEvent)
            Script::Call(pszEvent);
        else
            Next().CallScript(pszEvent);
    }
};

// The physics handlers' questions about grubs and crates.
class CrateGameLink : public PhysicsGameHooks
{
public:
    bool IsGrub(PhysicalEntity* pEntity) override { return AsGrub(pEntity) != nullptr; }
    // True only for the very grub whose turn it is, compared by pointer; without a grub manager no
    // grub is active.
    bool IsActiveGrub(PhysicalEntity* pGrub) override
    {
        GrubMan* pGrubs = GrubMan::GetInstance();
        return pGrubs && AsGrub(pGrub) && pGrubs->GetCurrentGrub() == pGrub;
    }
    int32_t GetGrubRoundIndex(PhysicalEntity* pGrub) override
    {
        Grub* p = AsGrub(pGrub);
        return p ? p->GetGrubIndex() : -1;
    }
    bool IsGrubFallingTooFar(PhysicalEntity* pGrub) override
    {
        Grub* p = AsGrub(pGrub);
        // Both must hold: the grub is in its falling state now, and the fall has become one that
        // hurts.
        return p && p->IsInState(kGrubState_Falling) && p->IsFallDamaging();
    }
    bool IsCrate(PhysicalEntity* pEntity) override { return AsCrate(pEntity) != nullptr; }
    // When it returns false, *pTeam is left as it was, so the caller must test the result first.
    // pTeam may be null if only the question of a team matters.
    bool GetCrateTeam(PhysicalEntity* pCrate, int32_t* pTeam) override
    {
        CratePayload* p = AsCrate(pCrate);
        if (!p || !p->IsTeamSpecific())
            return false;
        if (pTeam)
            *pTeam = p->GetCrateTeam();
        return true;
    }
    int32_t GetCurrentTeam() override
    {
        BaseTurnStats* pStats = BaseTurnStats::GetInstance();
        // -1 stands for no team while there are no turn statistics.
        return pStats ? static_cast<int32_t>(pStats->GetTeamIndex()) : -1;
    }
};

// The hook points keep plain pointers to these objects, which as globals outlive every install and
// removal.
CrateTurnLink g_Turn;
CrateBotLink g_Bots;
CrateGameLink g_Game;
PhysicsGameHooks* g_pGameBefore = nullptr;
bool g_bInstalled = false;
} // namespace

namespace CrateLinks
{
// Puts the links in or takes them out; a repeated call either way changes nothing.
void Install(bool bInstall)
{
    if (bInstall)
    {
        // Installing twice would make a link its own successor, and a question passed to Next()
        // would then never end.
        if (g_bInstalled)
            return;
        g_bInstalled = true;
        g_Turn.m_pNext = SetTurnWorldHooks(&g_Turn);
        // The present hooks must be read before g_Bots replaces them, or g_Bots would point at
        // itself. For the turn hooks the setter itself returns the former ones.
        g_Bots.m_pNext = &InteractionBots_GetHooks();
        InteractionBots_SetHooks(&g_Bots);
        PhysicsGameHooks& rBefore = PhysicsHandlers_GetGameHooks();
        g_pGameBefore = &rBefore;
        PhysicsHandlers_SetGameHooks(&g_Game);
        return;
    }
    if (!g_bInstalled)
        return;
    g_bInstalled = false;
    // Each hook is taken out only if it is still the one in front, so that hooks set by others
    // since the install are not thrown out.
    if (&PhysicsHandlers_GetGameHooks() == &g_Game)
        PhysicsHandlers_SetGameHooks(nullptr);
    if (&InteractionBots_GetHooks() == &g_Bots)
        InteractionBots_SetHooks(g_Bots.m_pNext);
    if (&GetTurnWorldHooks() == &g_Turn)
        SetTurnWorldHooks(g_Turn.m_pNext);
}
} // namespace CrateLinks
