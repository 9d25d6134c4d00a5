// Feeds arbitrary bytes to the stored-save reader the way the save manager
// reads a loaded file, and to the computer stables' reader: the block's
// checks, then the main file's text into a gamer's save data with the
// version upgrades, then a progress tracker, the achievements' counters and
// every checker, the stable reader over what was read, the stable
// written back and read again, and the settings step (volumes, user
// schemes, stable into the cache, bindings remapped to a pad and loaded into
// a binder, mouse sensitivity). The first byte picks the form: 0, the rest is
// a whole stored block; otherwise the rest is the main file's text, stored
// in a good block first so that the text reaches the reader past the
// checks; a first byte of 2 makes the rest a computer stable file.
// A file that is refused must leave the gamer's data as it was, and every
// datum must be freed with the tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../script/KeepDatumPool.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/PlayerData/AchvCheckers.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/PlayerData/ProgressTrackerImpl.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"

namespace
{
constexpr uint64_t kGamer = 7;

// A few locks of each kind, a quest among them, for the tracker to read.
const char c_Locks[] = "Groups = { ProgressLocks = { Type = \"ProgressLocks\";"
                       " Objective = { Name = \"Campaign01\"; } Objective = { Name = \"Campaign02\"; }"
                       " Quest = { Name = \"AllCampaign\"; Criteria = { c = \"Campaign01\"; c = \"Campaign02\"; } }"
                       " Objective = { Name = \"Scout01\"; } } }";

const char c_Main[] = "MainData = { GrubList; LoadoutList; CurrentLoadout = 0; SchemeList; MicMode = 0;"
                      " CreditsEarned = 0; RivalsMetList; FortsUsedList; CampaignList; ProgressLocks; }";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    KeepDatumPool();
    Script::Datum::Init();
    const int32_t nLive = Script::Datum::GetLiveCount();
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    if (Script::Datum* pRoot = Script::Datum::LoadText(c_Locks, sizeof(c_Locks) - 1, "locks"))
    {
        ResourceGroupMan::ReadGroups("fuzz:/", pRoot);
        pRoot->Release();
    }
    SaveGame::StartUp();
    ProgressTracking::Initialise();
    SaveData::AddGamer(kGamer);
    if (Script::Datum* pMain = Script::Datum::LoadText(c_Main, sizeof(c_Main) - 1, "main"))
    {
        SaveData::SetMainData(kGamer, pMain);
        pMain->Release();
    }
    std::string before;
    SaveData::WriteMainFile(kGamer, before);

    if (pData[0] == 2)
    {
        if (Script::Datum* pRoot =
                Script::Datum::LoadText(reinterpret_cast<const char*>(pData) + 1, uint32_t(nSize - 1), "stables"))
        {
            UserDataCache::AddAIStablesFrom(pRoot);
            // Every stable counted is found at its index, as the lists of
            // computer stables look for them.
            for (uint32_t i = 0; i < UserDataCache::CountAIStables(); ++i)
            {
                const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(i));
                if (!pStable)
                    std::abort();
                UserTeamData team;
                pStable->SetTeamFromLoadoutSlot(team, 0);
            }
            UserDataCache::RemoveAllUsers();
            pRoot->Release();
        }
    }
    // A built block (the whole stored size, 300 KB) is built into one kept
    // from run to run: a fresh one each run took a third of the run.
    static std::string s_Built;
    std::string given(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    std::string& block = pData[0] != 0 && SaveBlock::Build(given, s_Built) ? s_Built : given;
    const SaveBlock::ReadResult read = SaveBlock::Read(block.data(), static_cast<uint32_t>(block.size()));
    if (read.eResult == SaveBlock::kRead_Ok)
    {
        if (read.uLength > block.size())
            std::abort();
        if (XFAILED(SaveData::ReadMainFile(kGamer, block.data(), read.uLength)))
        {
            std::string after;
            SaveData::WriteMainFile(kGamer, after);
            if (after != before)
                std::abort();
        }
    }
    {
        QorPtr<ProgressTracking::ProgressTrackerImpl> pTracker = new ProgressTracking::ProgressTrackerImpl(kGamer);
        for (uint32_t u = 0; u < pTracker->GetRecordCount(); ++u)
            pTracker->IsSeekingAttention(u);
        SaveGameHelper::GetCreditsEarned(kGamer);
        SaveGameHelper::GetRivalsMet(kGamer);
        // The achievements read the saved counters, forts and criteria of
        // whatever tree was accepted.
        for (const char* pszCounter : {"GrubsKilledEnemy", "NumUsedMine", "ProdKillVictories", "MarsVictoriesOnline"})
            Achievements::SavedCounter(kGamer, pszCounter);
        uint32_t uForts = 0;
        SaveGameHelper::GetFortCount(kGamer, "Fort", &uForts);
        for (uint32_t uId = 0; uId < Achievements::kNumAchievements; ++uId)
            Achievements::CreateChecker(uId)->Check(kGamer);
        // A stable read from any accepted tree is whole: written back, it
        // reads as itself.
        UserStableData stable, again;
        SaveGameHelper::ReadStable(kGamer, stable);
        SaveGameHelper::WriteStable(kGamer, stable);
        SaveGameHelper::ReadStable(kGamer, again);
        if (again.GetNumLoadouts() != stable.GetNumLoadouts())
            std::abort();
        for (uint32_t l = 0; l < stable.GetNumLoadouts(); ++l)
            if (again.GetLoadout(l)->GetNumGrubs() != stable.GetLoadout(l)->GetNumGrubs())
                std::abort();
        // The loaded settings of any accepted tree, as local player 0 on
        // pad 2; what they added is let go with the run.
        QorPtr<InputBinder> pBinder = new InputBinder;
        LoadedSettings::ApplyTo(kGamer, UserDataToken(0, UserDataToken::kNone), 0, 2, pBinder.Get());
        SchemeMan::RemoveUserSchemes(0);
        UserDataCache::RemoveAllUsers();
    }
    ProgressTracking::Shutdown();
    SaveGame::ShutDown();
    pGroups->Release();
    if (Script::Datum::GetLiveCount() != nLive)
        std::abort();
    Script::Datum::Term();
    return 0;
}
