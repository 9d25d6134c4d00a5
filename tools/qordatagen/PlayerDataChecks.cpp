// The player data's generated files read back through the game's own
// readers before the root is accepted: the save facade gives a gamer the
// initial save data with every key the game takes as given, writes it as a
// main file that fits a stored block and reads that back; a progress
// tracker reads the progress locks without a single report, finding every
// criterion of the table named there and nothing else; every grub of the
// initial save has its class entry, and every lock a class entry names is
// NO_LOCK or a criterion of the progress locks; every computer stable reads
// without a report and names resource groups for its looks.
#include <string>
#include <vector>

#include "grubs/PlayerData/ProgressTrackerImpl.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "xbase/XDebug.h"

namespace DataGen
{
namespace
{
constexpr uint64_t kGamer = 1;

std::vector<std::string>* g_pReports = nullptr;

void Observe(const char* pszReport, const char* pszExpression)
{
    if (g_pReports)
        g_pReports->push_back(std::string(pszExpression ? pszExpression : "") + " (" + (pszReport ? pszReport : "") +
                              ")");
}

// Collects the reports made while it lives.
class Reports
{
public:
    Reports() : m_pfnPrevious(QorSetAssertObserver(&Observe)) { g_pReports = &m_Reports; }
    ~Reports()
    {
        g_pReports = nullptr;
        QorSetAssertObserver(m_pfnPrevious);
    }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    const std::vector<std::string>& Get() const { return m_Reports; }

private:
    std::vector<std::string> m_Reports;
    QorAssertObserver m_pfnPrevious;
};

bool CheckInitialSave(Context& context)
{
    if (!SaveGame::InitialiseGamer(kGamer))
    {
        context.Error("the save facade cannot read scripts:/InitSave.txt");
        return false;
    }
    bool bGood = true;
    for (const std::string& key : SaveGameHelper::FindMissingKeys(SaveData::GetMainData(kGamer)))
    {
        context.Error("the initial save data lacks the key " + key);
        bGood = false;
    }
    std::string text;
    if (XFAILED(SaveData::WriteMainFile(kGamer, text)) || text.size() > SaveBlock::kMaxText ||
        XFAILED(SaveData::ReadMainFile(kGamer, text.data(), static_cast<uint32_t>(text.size()))))
    {
        context.Error("the initial save data does not make a main file that is stored and read back");
        bGood = false;
    }
    return bGood;
}

bool CheckProgressLocks(Context& context)
{
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "ProgressLocks.txt");
    ProgressTracking::Initialise();
    bool bGood = true;
    {
        // With every objective done, each quest is followed down to the
        // end of its requirements, so that none can hide a cycle behind an
        // incomplete one.
        QorPtr<ProgressTracking::ProgressTrackerImpl> pTracker = new ProgressTracking::ProgressTrackerImpl(kGamer);
        for (uint32_t u = ProgressTracking::NEVER_UNLOCKED + 1; u < pTracker->GetRecordCount(); ++u)
            if (pTracker->GetRecord(u).Requirements.empty() && !pTracker->GetRecord(u).Name.IsEmpty())
                pTracker->CompleteObjective(u);
        for (uint32_t u = 0; u < pTracker->GetRecordCount(); ++u)
            pTracker->IsComplete(u);
        if (pTracker->GetCycleCount() != 0)
        {
            context.Error("the progress locks hold a quest that requires itself");
            bGood = false;
        }
        if (ProgressTracking::GetCriteriaCount() != ProgressTracking::kFixedCriteria)
        {
            context.Error(std::string("the progress locks name a criterion outside the table: ") +
                          ProgressTracking::GetCriteriaName(ProgressTracking::kFixedCriteria));
            bGood = false;
        }
        for (uint32_t u = ProgressTracking::NEVER_UNLOCKED + 1; u < ProgressTracking::kFixedCriteria; ++u)
            if (u >= pTracker->GetRecordCount() || pTracker->GetRecord(u).Name.IsEmpty())
            {
                context.Error(std::string("the progress locks do not name the criterion ") +
                              ProgressTracking::GetCriteriaName(u));
                bGood = false;
            }
    }
    ProgressTracking::Shutdown();
    pGroups->Release();
    return bGood;
}
// Run after CheckInitialSave (the gamer's data is there).
bool CheckGrubStable(Context& context)
{
    Script::Datum* pClasses = Script::Datum::Load(SaveGameHelper::kGrubStablePath);
    if (!pClasses)
    {
        context.Error(std::string("cannot read ") + SaveGameHelper::kGrubStablePath);
        return false;
    }
    bool bGood = true;
    for (uint32_t u = 0; u < SaveGameHelper::GetListCount(kGamer, "GrubList"); ++u)
    {
        Script::Datum* pEntry = SaveGameHelper::CloneListEntry(kGamer, u, "GrubList");
        const XString tweak = pEntry ? SaveGameHelper::GetTweakRef(pEntry) : XString();
        if (pEntry)
            pEntry->Release();
        if (tweak.IsEmpty() || !pClasses->Find(static_cast<const char*>(tweak)))
        {
            context.Error(std::string("the grub class entries lack the initial save's TweakRef ") +
                          static_cast<const char*>(tweak));
            bGood = false;
        }
    }
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "ProgressLocks.txt");
    ProgressTracking::Initialise();
    for (int32_t i = 0; i < pClasses->GetCount(); ++i)
        for (const char* pszKey : {"OwnedLock", "ForSaleLock"})
        {
            XString lock;
            Script::ToString(pClasses->GetChild(i), pszKey, &lock);
            const uint32_t uIndex = ProgressTracking::GetCriteriaIndex(lock);
            if (uIndex != ProgressTracking::NO_LOCK &&
                (uIndex <= ProgressTracking::NEVER_UNLOCKED || uIndex >= ProgressTracking::kFixedCriteria))
            {
                context.Error(std::string("the grub class entry ") + pClasses->GetChild(i)->GetName().GetText() +
                              " names the lock " + static_cast<const char*>(lock) +
                              ", which is neither NO_LOCK nor a progress criterion");
                bGood = false;
            }
        }
    ProgressTracking::Shutdown();
    pGroups->Release();
    pClasses->Release();
    return bGood;
}
// Every computer stable reads without a report (the caller collects them)
// and every look it names is a resource group.
bool CheckComputerStables(Context& context)
{
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    for (const char* pszFile : {"Speech.txt", "GraveStones.txt", "GrubAttachments.txt", "VictoryDances.txt"})
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", pszFile);
    UserDataCache::LoadAIStables();
    bool bGood = UserDataCache::CountAIStables() > 0;
    if (!bGood)
        context.Error(std::string("no computer stable reads from ") + UserDataCache::kAIStablesPath);
    for (uint32_t i = 0; i < UserDataCache::CountAIStables(); ++i)
    {
        const UserStableData* pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(i));
        for (uint32_t u = 0; pStable && u < UserTeamAppearance::kNumNames; ++u)
        {
            const XString& name = pStable->GetAppearance().Name(u);
            if (!name.IsEmpty() && ResourceGroupMan::FindTypeOfGroup(name) == kResourceType_Count)
            {
                context.Error(std::string("the computer stable ") + static_cast<const char*>(pStable->GetName()) +
                              " names the look " + static_cast<const char*>(name) + ", which is no resource group");
                bGood = false;
            }
        }
    }
    if (UserDataCache::IsAITeamsLoaded())
        UserDataCache::ReleaseAITeams();
    UserDataCache::RemoveAllUsers();
    pGroups->Release();
    return bGood;
}
} // namespace

std::vector<std::string> PlayerDataCheckPaths()
{
    return {};
}

bool CheckPlayerData(Context& context)
{
    RootStorage root(context.GetFolder());
    SaveGame::StartUp();
    bool bGood = false;
    std::vector<std::string> reports;
    {
        Reports caught;
        bGood = CheckInitialSave(context) && CheckProgressLocks(context) && CheckGrubStable(context) &&
                CheckComputerStables(context);
        reports = caught.Get();
    }
    SaveGame::ShutDown();
    for (const std::string& report : reports)
        context.Error("reading the player data's files reported " + report);
    return bGood && reports.empty();
}
} // namespace DataGen
