/*
 * Forwards what the match code asks through its hook interfaces to the save data, progress
 * tracking and the online menu's choices. The three adapter objects add no fields of their own:
 * they look up the gamer or manager on the call itself, so a missing one is met with a neutral
 * answer such as 0, null or idle. Install registers the objects by address, which their static
 * lifetime allows, and takes them out again.
 */
#include "grubs/PlayerData/PlayerDataLinks.h"

#include "grubs/Input/UserMan.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
// Without a save manager no save can be pending, so the answer is idle and a caller waiting for
// one to finish is not held up.
bool IsSaveIdle()
{
    const SaveGameMan* pMan = SaveGameMan::GetInstance();
    return !pMan || pMan->IsIdle();
}

void RequestSave()
{
    if (SaveGameMan* pMan = SaveGameMan::GetInstance())
        pMan->TriggerSaveGame();
}

class RoundSaveLink : public RoundLogicHooksChain
{
public:
    uint64_t GetGamerBySlot(uint32_t uSlot) override
    {
        const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerBySlot(static_cast<int32_t>(uSlot));
        return gamer ? gamer->GetGamerCode() : 0;
    }
    // A gamer without save data has no credits and earns none.
    uint32_t GetCredits(uint64_t uGamer) override
    {
        return SaveData::HasGamer(uGamer) ? SaveGameHelper::GetCreditsEarned(uGamer) : 0;
    }
    void SetCredits(uint64_t uGamer, uint32_t uCredits) override
    {
        if (SaveData::HasGamer(uGamer))
            SaveGameHelper::SetCreditsEarned(uGamer, uCredits);
    }
    int32_t GetCriterionIndex(const char* pszCriterion) override
    {
        if (!pszCriterion || !*pszCriterion || !ProgressTracking::IsInitialised())
            return -1;
        return static_cast<int32_t>(ProgressTracking::GetCriteriaIndex(pszCriterion));
    }
    void CompleteCriterion(uint64_t uGamer, int32_t nCriterion) override
    {
        // Drops the 0 that GetGamerBySlot gives for a slot without a gamer, and the -1 that
        // GetCriterionIndex gives for an empty name or before progress tracking is initialised.
        if (uGamer != 0 && nCriterion > 0 && ProgressTracking::HasGamer(uGamer))
            ProgressTracking::Complete(uGamer, static_cast<uint32_t>(nCriterion));
    }
    // The leading :: picks the free function above; without it the method would call itself
    // without end.
    void RequestSave() override { ::RequestSave(); }
    bool IsSaveIdle() override { return ::IsSaveIdle(); }
    // The online screens chose the kind of game.
    bool IsRankedGame() override { return FeOnlineCache::GetGameType() == kNetGame_Ranked; }
};

// The score keeper's online game type is the online screens' choice; the
// rest stays the keeper's own.
class NetGameTypeLink : public ScoreKeeperServices
{
public:
    uint32_t GetNetGameType() override { return static_cast<uint32_t>(FeOnlineCache::GetGameType()); }
};

class SchemeSaves : public SchemeSaveHooks
{
public:
    bool IsIdle() override { return ::IsSaveIdle(); }
    // The owner is a local player; his gamer's live main data.
    Script::Datum* GetSaveData(uint32_t uOwner) override
    {
        if (uOwner >= UserMan::kMaxPeeps)
            return nullptr;
        const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uOwner);
        return gamer ? SaveData::GetMainData(gamer->GetGamerCode()) : nullptr;
    }
    void RequestSave() override { ::RequestSave(); }
};

RoundSaveLink g_RoundLink;
SchemeSaves g_SchemeSaves;
NetGameTypeLink g_NetGameType;
ScoreKeeperServices* g_pOldServices = nullptr;
} // namespace

namespace PlayerDataLinks
{
void Install(bool bInstall)
{
    g_RoundLink.Install(bInstall);
    SchemeMan::SetSaveHooks(bInstall ? &g_SchemeSaves : nullptr);
    // The address test guards against a repeated install, which would otherwise store
    // g_NetGameType as its own predecessor and lose the services to put back. On removal it leaves
    // alone any services that were set later by someone else.
    if (bInstall && &ScoreKeeper::GetServices() != &g_NetGameType)
        g_pOldServices = ScoreKeeper::SetServices(&g_NetGameType);
    else if (!bInstall && &ScoreKeeper::GetServices() == &g_NetGameType)
        ScoreKeeper::SetServices(g_pOldServices);
}
} // namespace PlayerDataLinks
