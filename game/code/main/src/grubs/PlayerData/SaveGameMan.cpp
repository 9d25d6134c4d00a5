/*
 * Runs loading and saving as a state machine: m_pfUpdate points to the current step, and
 * LogicalUpdate calls it once per update, so a step returns at once while the platform's answer is
 * pending. A load goes through LoadFind, LoadEnum and LoadWaiting; a save through SaveFind and
 * SaveWaiting, with BootEnum ahead of a forced one; a damaged file is first copied by KeepEnum and
 * KeepWaiting. The trigger methods only set flags or leave the idle step. Steps remember the gamer
 * by code and look him up again, since he may be unregistered between two updates. A file is
 * written only for a gamer with both bSaveEnabled and bMayWrite set.
 */
#include "grubs/PlayerData/SaveGameMan.h"

#include <cstring>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/PlayerData/PlayerDataUnit.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptDatum.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

using namespace XPlatform;

QOR_IMPLEMENT_TASK_CLASS(SaveGameMan, Service, XServiceClass, &CLSID_SaveGameMan, &g_GameUnit)

SaveGameMan* SaveGameMan::c_pTheInstance = nullptr;

namespace
{
// Replaceable through SetStorageSource; passing null there brings back the platform's own storage.
Storage (*g_pfnStorage)() = &Platform::GetStorage;
void (*g_pfnWatcher)(SaveGameMan&) = nullptr;
// Read once, in the constructor, so a factory set after the manager exists has no effect on it.
std::unique_ptr<SaveIndicator> (*g_pfnIndicator)() = nullptr;

bool IsMainFile(const XString& name)
{
    return std::strcmp(name, SaveGameMan::kMainFile) == 0;
}
} // namespace

SaveGameMan::SaveGameMan()
{
    // Only the first instance becomes the shared one, and the destructor clears the pointer only
    // if it is its own.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // The criteria table the trackers of every gamer use, and the
    // achievement manager that reads them.
    ProgressTracking::Initialise();
    Achievements::Initialise();
    if (g_pfnIndicator)
        m_OwnIndicator = g_pfnIndicator();
    // m_pIndicator is a plain pointer and m_OwnIndicator the owner. SetIndicator changes just the
    // pointer, so an indicator passed there must live as long as it is in use.
    m_pIndicator = m_OwnIndicator.get();
}

SaveGameMan::~SaveGameMan()
{
    // Gamers go first because UnregisterGamer still calls ProgressTracking. The two shutdowns then
    // run in the reverse order of the constructor.
    UnregisterAllGamers();
    Achievements::Shutdown();
    ProgressTracking::Shutdown();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void SaveGameMan::SetStorageSource(Storage (*pfnStorage)())
{
    g_pfnStorage = pfnStorage ? pfnStorage : &Platform::GetStorage;
}

void SaveGameMan::SetSignInWatcher(void (*pfnWatcher)(SaveGameMan& rMan))
{
    g_pfnWatcher = pfnWatcher;
}

void SaveGameMan::SetIndicatorFactory(std::unique_ptr<SaveIndicator> (*pfnFactory)())
{
    g_pfnIndicator = pfnFactory;
}

void SaveGameMan::SetIndicator(SaveIndicator* pIndicator)
{
    m_pIndicator = pIndicator;
}

Storage SaveGameMan::GetStorage() const
{
    return g_pfnStorage();
}

int32_t SaveGameMan::LogicalUpdate(uint32_t)
{
    // Runs ahead of the step, so a load or save that the watcher triggers while idle can begin in
    // this same update.
    if (g_pfnWatcher)
        g_pfnWatcher(*this);
    // Looks at the step left by the previous update, before the call below may change it.
    UpdateIndicator();
    if (QOR_CHECK(m_pfUpdate != nullptr, "m_pfUpdate"))
        (this->*m_pfUpdate)();
    return 33;
}

// Shows the indicator while a save is waiting and hides it once that step has been left.
// m_uIndicatorTime doubles as the flag for "shown", with 0 meaning not shown.
void SaveGameMan::UpdateIndicator()
{
    const uint32_t uNow = QorGetMilliseconds();
    if (m_pfUpdate == &SaveGameMan::Update_SaveWaiting)
    {
        if (m_uIndicatorTime == 0)
            m_uIndicatorTime = uNow ? uNow : 1;
        if (m_pIndicator)
            m_pIndicator->Show(true);
        return;
    }
    // The signed difference keeps the comparison right when the millisecond counter wraps: from
    // 0xFFFFFFF0 to 0x10 it is 32, not a huge step backwards.
    if (m_uIndicatorTime != 0 && static_cast<int32_t>(uNow - m_uIndicatorTime) < 0)
        return;
    if (m_uIndicatorTime != 0 && m_pIndicator)
        m_pIndicator->Show(false);
    m_uIndicatorTime = 0;
}

// The idle step alone is not enough. It is also passed between two pieces of work, so queued
// requests and an indicator still to be hidden count as busy.
bool SaveGameMan::IsIdle() const
{
    if (m_pfUpdate != &SaveGameMan::Update_Idle || m_uIndicatorTime != 0 || m_bSaveQueued)
        return false;
    for (const SaveSetting& setting : m_SaveSettings)
        if (setting.bLoadRequested || setting.bBootSave || setting.bKeepPending)
            return false;
    return true;
}

bool SaveGameMan::IsSaving() const
{
    return m_pfUpdate == &SaveGameMan::Update_SaveWaiting;
}

SaveGameMan::SaveSetting* SaveGameMan::Find(uint64_t uCode)
{
    for (SaveSetting& setting : m_SaveSettings)
        if (setting.uCode == uCode)
            return &setting;
    return nullptr;
}

const SaveGameMan::SaveSetting* SaveGameMan::Find(uint64_t uCode) const
{
    for (const SaveSetting& setting : m_SaveSettings)
        if (setting.uCode == uCode)
            return &setting;
    return nullptr;
}

// For calls that require a registered gamer: a missing one is reported and null returned. The
// plain queries use Find, which stays quiet.
SaveGameMan::SaveSetting* SaveGameMan::FindChecked(const Gamer& gamer)
{
    SaveSetting* pSetting = Find(gamer.GetCode());
    QOR_CHECK(pSetting != nullptr, "Gamer not registered in SaveGameMan");
    return pSetting;
}

void SaveGameMan::RegisterGamer(const Gamer& gamer)
{
    // One setting per gamer code; Find and the erase in UnregisterGamer rely on it.
    if (!QOR_CHECK(Find(gamer.GetCode()) == nullptr, "m_SaveSettings.SearchItem(Gamer) == ~0u"))
        return;
    m_SaveSettings.emplace_back();
    m_SaveSettings.back().gamer = gamer;
    m_SaveSettings.back().uCode = gamer.GetCode();
}

void SaveGameMan::UnregisterGamer(const Gamer& gamer)
{
    // Copied first because UnregisterAllGamers passes a gamer that lives inside the very setting
    // erased below.
    const uint64_t uCode = gamer.GetCode();
    SaveData::RemoveGamer(uCode);
    if (ProgressTracking::HasGamer(uCode))
        ProgressTracking::RemoveGamer(uCode);
    for (size_t i = 0; i < m_SaveSettings.size(); ++i)
        if (m_SaveSettings[i].uCode == uCode)
        {
            m_SaveSettings.erase(m_SaveSettings.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void SaveGameMan::UnregisterAllGamers()
{
    // Ends because each pass erases the setting that it took the gamer from.
    while (!m_SaveSettings.empty())
        UnregisterGamer(m_SaveSettings.back().gamer);
}

bool SaveGameMan::IsRegistered(uint64_t uGamer) const
{
    return Find(uGamer) != nullptr;
}

std::vector<Gamer> SaveGameMan::GetGamers() const
{
    std::vector<Gamer> gamers;
    for (const SaveSetting& setting : m_SaveSettings)
        gamers.push_back(setting.gamer);
    return gamers;
}

void SaveGameMan::InitialiseGamerData(const Gamer& gamer)
{
    const uint64_t uCode = gamer.GetCode();
    // Data already in the tree is kept; only a gamer without any gets the initial contents. The
    // names and the stable below need that data, so it comes first.
    if (!SaveData::HasGamer(uCode))
        SaveGame::InitialiseGamer(uCode);
    RegisterGamer(gamer);
    // Made-up grub names, and the stable read back under the gamer's name
    // and stored, so that his save holds a whole stable from the start.
    SaveGameHelper::RandomiseGrubNames(uCode);
    UserStableData stable;
    if (SaveGameHelper::ReadStable(uCode, stable))
    {
        stable.SetName(gamer.GetName());
        SaveGameHelper::WriteStable(uCode, stable);
    }
    if (!ProgressTracking::HasGamer(uCode))
        ProgressTracking::AddGamer(uCode);
}

void SaveGameMan::TriggerLoadGame(const Gamer& gamer, bool bSaveAfterLoad)
{
    // With no gamer in the tree the request is dropped without the report that FindChecked would
    // make.
    if (SaveData::GetGamerCount() == 0)
        return;
    SaveSetting* pSetting = FindChecked(gamer);
    if (!pSetting)
        return;
    // Taken by the load cycle when it next looks (at once when idle).
    pSetting->bLoadRequested = 1;
    pSetting->bSaveAfterLoad = bSaveAfterLoad ? 1 : 0;
    if (m_pfUpdate == &SaveGameMan::Update_Idle)
        m_pfUpdate = &SaveGameMan::Update_LoadFind;
}

// Saves whatever has changed, for every gamer, since Update_SaveFind walks all settings. Requests
// made while busy therefore merge into one flag without losing any.
void SaveGameMan::TriggerSaveGame()
{
    if (SaveData::GetGamerCount() == 0)
        return;
    if (m_pfUpdate == &SaveGameMan::Update_Idle)
        m_pfUpdate = &SaveGameMan::Update_SaveFind;
    else
        m_bSaveQueued = true;
}

void SaveGameMan::TriggerSaveGameOnBoot(const Gamer& gamer)
{
    if (SaveData::GetGamerCount() == 0)
        return;
    SaveSetting* pSetting = FindChecked(gamer);
    if (!pSetting)
        return;
    pSetting->bBootSave = 1;
    // Called directly, so an idle manager begins without waiting for the next update. Update_Idle
    // still puts a pending copy or load ahead of this save.
    if (m_pfUpdate == &SaveGameMan::Update_Idle)
        Update_Idle();
}

void SaveGameMan::ReEnableSaving(const Gamer& gamer, bool bSaveNow)
{
    if (SaveData::GetGamerCount() == 0 || !QOR_CHECK(gamer.IsValid(), "Gamer.IsValid()"))
        return;
    if (SaveSetting* pSetting = FindChecked(gamer))
    {
        pSetting->bSaveEnabled = 1;
        if (pSetting->bCorrupt)
        {
            // The player chose to go on: the file that could not be read
            // gives way to his current data.
            pSetting->bCorrupt = 0;
            pSetting->bMayWrite = 1;
            // Marks the data as changed; otherwise the save could find nothing to write and leave
            // the unreadable file in place.
            SaveData::UpdateMainDigest(pSetting->uCode, false);
        }
    }
    if (bSaveNow)
        TriggerSaveGame();
}

bool SaveGameMan::IsSaveEnabled(const Gamer& gamer) const
{
    const SaveSetting* pSetting = SaveData::GetGamerCount() ? Find(gamer.GetCode()) : nullptr;
    return pSetting && pSetting->bSaveEnabled;
}

bool SaveGameMan::HasLoadFailed(const Gamer& gamer) const
{
    const SaveSetting* pSetting = Find(gamer.GetCode());
    return pSetting && pSetting->bLoadFailed;
}

bool SaveGameMan::IsSaveDuplicated(const Gamer& gamer) const
{
    const SaveSetting* pSetting = Find(gamer.GetCode());
    return pSetting && pSetting->bSaveDuplicated;
}

bool SaveGameMan::IsLoaded(const Gamer& gamer) const
{
    const SaveSetting* pSetting = Find(gamer.GetCode());
    // Reports whether the stored file may be written. That holds after a good load, but also when
    // no stored file was found or a damaged one has been copied.
    return pSetting && pSetting->bMayWrite;
}

void SaveGameMan::FlagSaveCorrupt(const Gamer& gamer, const char* pszFile)
{
    // Does not write by itself: it makes the main data count as changed, so that the next save
    // writes it. Other file names are ignored.
    if (pszFile && std::strcmp(pszFile, kMainFile) == 0)
        SaveData::UpdateMainDigest(gamer.GetCode(), false);
}

void SaveGameMan::StopSaving(SaveSetting& rSetting, const char* pszWhy)
{
    // From here on AddGamerToSave passes this gamer over, until ReEnableSaving sets the flag
    // again.
    rSetting.bSaveEnabled = 0;
    PlayerDataLog(XUnitContext::kWarning, "save: saving for gamer %llu is off until it is enabled again: %s",
                  static_cast<unsigned long long>(rSetting.uCode), pszWhy);
}

// ---------------------------------------------------------------- idle and queued work

void SaveGameMan::Update_Idle()
{
    // Queued requests, in the order that loses nothing: loads (and the
    // keeping of damaged files they found) first, then forced saves, then
    // ordinary ones.
    for (SaveSetting& setting : m_SaveSettings)
        if (setting.bKeepPending)
        {
            // One job is started per call and the rest stay flagged, so they are found when the
            // machine comes back here.
            m_uSaving = setting.uCode;
            m_uKeptIndex = 0;
            m_KeptEnum.Start(GetStorage(), setting.gamer, kKeptGroup, kKeptCount);
            m_pfUpdate = &SaveGameMan::Update_KeepEnum;
            return;
        }
    for (const SaveSetting& setting : m_SaveSettings)
        if (setting.bLoadRequested)
        {
            m_pfUpdate = &SaveGameMan::Update_LoadFind;
            return;
        }
    for (SaveSetting& setting : m_SaveSettings)
        if (setting.bBootSave)
        {
            // Cleared before the work starts, so one request leads to one forced save.
            setting.bBootSave = 0;
            m_uSaving = setting.uCode;
            // Makes the main data count as changed, which forces a save even if it equals the
            // stored one.
            SaveData::UpdateMainDigest(setting.uCode, false);
            // The listing is needed for two things: to learn whether a file already exists, and to
            // get the place that AddGamerToSave writes to.
            setting.files.Start(GetStorage(), setting.gamer, {kGroup});
            m_pfUpdate = &SaveGameMan::Update_BootEnum;
            return;
        }
    if (m_bSaveQueued)
    {
        m_bSaveQueued = false;
        m_pfUpdate = &SaveGameMan::Update_SaveFind;
    }
}

// ---------------------------------------------------------------- saving

bool SaveGameMan::BuildBlock(SaveSetting& rSetting, XtsVector<char>& block)
{
    // Turns the gamer's tree into the bytes of a stored file. False means there is nothing to
    // write, either because nothing changed or because a check failed; the failures are logged.
    std::string text;
    if (XFAILED(SaveData::WriteMainFile(rSetting.uCode, text)))
    {
        PlayerDataLog(XUnitContext::kWarning, "save: the data of gamer %llu cannot be written as text; not saved",
                      static_cast<unsigned long long>(rSetting.uCode));
        return false;
    }
    // The text is passed along because the digest alone can miss a change.
    if (!SaveData::IsMainDataChanged(rSetting.uCode, &text))
        return false;
    QOR_CHECK(!text.empty(), "Saving a 0 byte file!?");
    std::string bytes;
    if (!SaveBlock::Build(text, bytes))
    {
        // The old file stays; the data stays changed, so a later save
        // (after the data shrank) still writes it.
        QOR_CHECK(false, "Save size is too close to Fixed Size, increase fixed size");
        PlayerDataLog(XUnitContext::kWarning,
                      "save: the data of gamer %llu is %zu bytes, more than the %u a stored file holds; not saved",
                      static_cast<unsigned long long>(rSetting.uCode), text.size(), SaveBlock::kMaxText);
        return false;
    }
    // The text must read back to the same tree before it replaces the
    // stored file.
    Script::Datum* pBack = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "SaveData");
    std::string again;
    // Parses the text and formats the result again; any difference, even in layout, refuses the
    // save and leaves the stored file alone.
    const bool bSame = pBack && XSUCCEEDED(Script::Datum::Format(pBack, again)) && again == text;
    if (pBack)
        pBack->Release();
    if (!bSame)
    {
        PlayerDataLog(XUnitContext::kWarning, "save: the data of gamer %llu does not read back as written; not saved",
                      static_cast<unsigned long long>(rSetting.uCode));
        return false;
    }
    // Digest and text are taken together, from the same state of the tree. Update_SaveWaiting
    // hands them to MarkSaved, so a change made during the write still counts as unsaved.
    rSetting.pendingDigest = SaveData::DigestMainData(rSetting.uCode);
    rSetting.pendingText = std::move(text);
    std::memcpy(block.SetSize(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    return true;
}

bool SaveGameMan::AddGamerToSave(SaveSetting& rSetting)
{
    // Set even for a gamer who turns out to have nothing to save. Update_SaveFind stops at the
    // first who adds an item, so the last code set is the right one.
    m_uSaving = rSetting.uCode;
    // bMayWrite keeps a stored file that was never read from being replaced, and bKeepPending
    // holds the save back until the damaged file has been copied.
    if (!rSetting.bSaveEnabled || !rSetting.bMayWrite || rSetting.bKeepPending)
        return false;
    XtsVector<char> block;
    if (!BuildBlock(rSetting, block))
        return m_Save.GetItemCount() != 0;
    QOR_CHECK(rSetting.files.GetFileCount() != 0, "Empty FileEnum");
    // Uses the listing left by the last load or forced save; the docket found there says where the
    // file goes.
    for (uint32_t i = 0; i < rSetting.files.GetFileCount(); ++i)
    {
        if (!IsMainFile(rSetting.files.GetName(i)))
            continue;
        Docket page = rSetting.files.GetFileData(i);
        if (!QOR_CHECK(page.IsValid(), "FileData"))
            continue;
        m_Save.AddItem(page, block, Gui::LookupText("GUI.SaveTitle"), Gui::LookupText("GUI.MainDataSubTitleText"),
                       Gui::LookupText("GUI.MainDataFileDescText"));
    }
    return m_Save.GetItemCount() != 0;
}

void SaveGameMan::Update_SaveFind()
{
    // One gamer is saved per round. Update_SaveWaiting returns here for the next, and the round
    // that finds no item goes idle.
    m_Save.ClearItems();
    for (SaveSetting& setting : m_SaveSettings)
        if (AddGamerToSave(setting))
            break;
    if (m_Save.GetItemCount() == 0)
    {
        m_pfUpdate = &SaveGameMan::Update_Idle;
        return;
    }
    const SaveSetting* pSetting = Find(m_uSaving);
    m_Save.Start(GetStorage(), pSetting ? pSetting->gamer : Gamer());
    m_pfUpdate = &SaveGameMan::Update_SaveWaiting;
}

void SaveGameMan::Update_BootEnum()
{
    SaveSetting* pSetting = Find(m_uSaving);
    // If the gamer has been unregistered meanwhile, this falls through to Update_SaveFind, which
    // serves the others.
    if (pSetting && pSetting->files.GetResult() == kResult_Pending)
        return;
    if (pSetting)
        for (uint32_t i = 0; i < pSetting->files.GetFileCount(); ++i)
            if (IsMainFile(pSetting->files.GetName(i)) && pSetting->files.GetResult(i) == kResult_Success &&
                !pSetting->files.GetExists(i))
                pSetting->bMayWrite = 1;
    m_pfUpdate = &SaveGameMan::Update_SaveFind;
}

void SaveGameMan::Update_SaveWaiting()
{
    if (m_Save.GetResult() == kResult_Pending)
        return;
    SaveSetting* pSetting = Find(m_uSaving);
    for (uint32_t i = 0; i < m_Save.GetFileCount(); ++i)
    {
        // The result belongs to a gamer who is gone, so there is nothing to record.
        if (!pSetting)
            break;
        if (m_Save.GetResult(i) == kResult_Success)
        {
            QOR_CHECK(IsMainFile(m_Save.GetName(i)), "0");
            // Moves the saved state to what was really written. Without it the gamer would look
            // changed again in the next round and be saved over and over.
            SaveData::MarkSaved(pSetting->uCode, pSetting->pendingDigest, pSetting->pendingText);
            PlayerDataLog(XUnitContext::kInfo, "save: the stored file \"MainData\" of gamer %llu is written",
                          static_cast<unsigned long long>(pSetting->uCode));
        }
        else
            StopSaving(*pSetting, "the stored file could not be written");
    }
    // A save that brought no file results at all did not enter the loop above, so its failure is
    // caught here.
    if (pSetting && m_Save.GetFileCount() == 0 && m_Save.GetResult() != kResult_Success)
        StopSaving(*pSetting, "the save was not answered");
    // Goes round again for the other gamers. A failed one is not retried, because StopSaving has
    // switched him off.
    m_pfUpdate = &SaveGameMan::Update_SaveFind;
}

// ---------------------------------------------------------------- loading

void SaveGameMan::Update_LoadFind()
{
    for (SaveSetting& setting : m_SaveSettings)
        if (setting.bLoadRequested)
        {
            // Taken off before the listing starts, so a request made during this load is kept and
            // served by a further one.
            setting.bLoadRequested = 0;
            m_uLoading = setting.uCode;
            setting.files.Start(GetStorage(), setting.gamer, {kGroup});
            m_pfUpdate = &SaveGameMan::Update_LoadEnum;
            return;
        }
    m_pfUpdate = &SaveGameMan::Update_Idle;
}

void SaveGameMan::Update_LoadEnum()
{
    SaveSetting* pSetting = Find(m_uLoading);
    if (!pSetting)
    {
        // The gamer left during the listing; other requests may still be waiting.
        m_pfUpdate = &SaveGameMan::Update_LoadFind;
        return;
    }
    FileEnum& files = pSetting->files;
    const Result uResult = files.GetResult();
    if (uResult == kResult_Pending)
        return;
    // An aborted listing tells nothing about the stored file, so saving stops as well.
    if (uResult == kResult_Aborted)
    {
        pSetting->bLoadFailed = 1;
        StopSaving(*pSetting, "the listing of the stored files was aborted");
        m_pfUpdate = &SaveGameMan::Update_LoadFind;
        return;
    }
    if (uResult != kResult_Failure && files.GetFileCount() != 0)
    {
        m_Load.ClearItems();
        bool bMissing = false, bCorrupt = false;
        for (uint32_t i = 0; i < files.GetFileCount(); ++i)
        {
            if (!files.GetExists(i))
                bMissing = true;
            else if (files.GetResult(i) == kResult_Success)
            {
                const XString name = files.GetName(i);
                XString key;
                // A file named "MainData" gives the key "GUI.MainDataSubTitleText", the same text
                // a save uses.
                key.Format("GUI.%sSubTitleText", static_cast<const char*>(name));
                m_Load.AddItem(files.GetFileData(i), Gui::LookupText(key));
            }
            else if (files.GetResult(i) == kResult_FileCorrupt)
                bCorrupt = true;
        }
        // Tested before the missing files: otherwise one missing file would permit writing
        // although another is corrupt.
        if (bCorrupt)
        {
            // No bytes to keep: writing now would lose the file for good.
            pSetting->bLoadFailed = 1;
            pSetting->bCorrupt = 1;
            StopSaving(*pSetting, "the platform reports the stored file \"MainData\" corrupt");
            m_pfUpdate = &SaveGameMan::Update_LoadFind;
            return;
        }
        if (bMissing)
        {
            // No stored file: writing the initial data loses nothing.
            pSetting->bMayWrite = 1;
            m_uIndicatorTime = 0;
            m_pfUpdate = &SaveGameMan::Update_LoadFind;
            // Without a save to follow, finding no file counts as a failed load. With one, the
            // queued save writes the initial data once the machine is idle.
            if (pSetting->bSaveAfterLoad)
                m_bSaveQueued = true;
            else
                pSetting->bLoadFailed = 1;
            return;
        }
        m_Load.Start(GetStorage(), pSetting->gamer);
        m_pfUpdate = &SaveGameMan::Update_LoadWaiting;
        return;
    }
    // Reached when the listing failed or holds no file. bMayWrite is not granted here, since an
    // unlisted file may well exist.
    for (uint32_t i = 0; i < files.GetFileCount(); ++i)
        if (files.GetResult(i) == kResult_FileDuplicated)
        {
            pSetting->bSaveDuplicated = 1;
            StopSaving(*pSetting, "the platform holds the stored file twice");
        }
    pSetting->bLoadFailed = 1;
    PlayerDataLog(XUnitContext::kWarning, "save: the stored files of gamer %llu could not be listed (result 0x%08X, %u files)",
                  static_cast<unsigned long long>(pSetting->uCode), static_cast<unsigned>(uResult), files.GetFileCount());
    if (pSetting->bSaveAfterLoad && files.GetFileCount() == 0)
        PlayerDataLog(XUnitContext::kInfo, "NewUser");
    m_pfUpdate = &SaveGameMan::Update_LoadFind;
}

bool SaveGameMan::ReadBlock(SaveSetting& rSetting, const XtsVector<char>& data)
{
    // Checks the block first and parses the text only if the block is good. The text starts at the
    // first byte and is read.uLength long; the rest is fill.
    const SaveBlock::ReadResult read = SaveBlock::Read(data.Begin(), data.GetTailSize());
    const char* pszWhy = nullptr;
    if (read.eResult != SaveBlock::kRead_Ok)
        pszWhy = SaveBlock::Describe(read.eResult);
    else
    {
        if (read.bDirtyFill)
            PlayerDataLog(XUnitContext::kWarning,
                          "save: the stored file \"MainData\" of gamer %llu has bytes in its fill; read all the same",
                          static_cast<unsigned long long>(rSetting.uCode));
        // A failed read leaves the gamer's data as it was, so the caller can go on with the
        // current data.
        if (XFAILED(SaveData::ReadMainFile(rSetting.uCode, data.Begin(), read.uLength)))
            pszWhy = "its text is no main file of a known version";
    }
    if (!pszWhy)
        return true;
    PlayerDataLog(XUnitContext::kWarning,
                  "save: the stored file \"MainData\" of gamer %llu is damaged (%s); it is kept before it is replaced",
                  static_cast<unsigned long long>(rSetting.uCode), pszWhy);
    return false;
}

void SaveGameMan::Update_LoadWaiting()
{
    if (m_Load.GetResult() == kResult_Pending)
        return;
    SaveSetting* pSetting = Find(m_uLoading);
    // One failed file ends the whole load before any data is applied. Saving is not switched off
    // here, but bMayWrite is not granted either.
    for (uint32_t i = 0; i < m_Load.GetFileCount(); ++i)
        if (m_Load.GetResult(i) == kResult_Failure)
        {
            if (pSetting)
                pSetting->bLoadFailed = 1;
            m_pfUpdate = &SaveGameMan::Update_LoadFind;
            return;
        }
    if (pSetting)
    {
        // As in the listing, a file that the platform itself calls corrupt yields no bytes to
        // copy. Only ReEnableSaving, at the player's wish, lets it be replaced.
        bool bCorrupt = false;
        for (uint32_t i = 0; i < m_Load.GetFileCount(); ++i)
            if (m_Load.GetResult(i) == kResult_FileCorrupt)
                bCorrupt = true;
        if (bCorrupt)
        {
            pSetting->bLoadFailed = 1;
            pSetting->bCorrupt = 1;
            StopSaving(*pSetting, "the platform reports the stored file \"MainData\" corrupt");
            m_pfUpdate = &SaveGameMan::Update_LoadFind;
            return;
        }
        pSetting->bLoadFailed = 0;
        pSetting->bSaveDuplicated = 0;
        for (uint32_t i = 0; i < m_Load.GetFileCount(); ++i)
        {
            if (m_Load.GetResult(i) != kResult_Success)
                continue;
            if (!QOR_CHECK(IsMainFile(m_Load.GetName(i)), "0"))
                continue;
            const XtsVector<char> data = m_Load.GetData(i);
            if (ReadBlock(*pSetting, data))
            {
                // The file has been read into the tree, so writing over it loses nothing.
                pSetting->bMayWrite = 1;
                PlayerDataLog(XUnitContext::kInfo, "save: the stored file \"MainData\" of gamer %llu is loaded",
                              static_cast<unsigned long long>(pSetting->uCode));
            }
            else
            {
                // Kept first; written afresh only once the copy is safe.
                pSetting->damaged.assign(data.Begin(), data.GetTailSize());
                // Update_Idle looks at this flag before other work, so the copy is made ahead of
                // the next save. The digest is marked too, so that the save has something to write
                // afterwards.
                pSetting->bKeepPending = 1;
                SaveData::UpdateMainDigest(pSetting->uCode, false);
            }
            // The loaded settings (the current data when the file was
            // damaged) reach the subsystems; progress follows them.
            LoadedSettings::Apply(pSetting->gamer);
        }
    }
    m_pfUpdate = &SaveGameMan::Update_LoadFind;
}

// ---------------------------------------------------------------- keeping damaged files

void SaveGameMan::Update_KeepEnum()
{
    if (m_KeptEnum.GetResult() == kResult_Pending)
        return;
    SaveSetting* pSetting = Find(m_uSaving);
    if (!pSetting)
    {
        m_pfUpdate = &SaveGameMan::Update_Idle;
        return;
    }
    // Cleared whatever the outcome; if it stayed set, Update_Idle would start the copying again
    // each time, and AddGamerToSave would go on refusing.
    pSetting->bKeepPending = 0;
    Docket free;
    // Takes the first place that is listed without error and does not exist yet, so an earlier
    // copy is not overwritten. If the third place is free, i is 2 and m_uKeptIndex becomes 3, the
    // number shown in the log.
    for (uint32_t i = 0; m_KeptEnum.GetResult() == kResult_Success && i < m_KeptEnum.GetFileCount(); ++i)
        if (m_KeptEnum.GetResult(i) == kResult_Success && !m_KeptEnum.GetExists(i))
        {
            free = m_KeptEnum.GetFileData(i);
            m_uKeptIndex = i + 1;
            break;
        }
    if (!free.IsValid())
    {
        // The bytes are dropped and saving stops, so the damaged file stays in the storage as the
        // only copy.
        pSetting->damaged.clear();
        StopSaving(*pSetting, m_KeptEnum.GetResult() == kResult_Success
                                  ? "the damaged stored file cannot be kept: all nine copies are taken"
                                  : "the damaged stored file cannot be kept: the copies cannot be listed");
        m_pfUpdate = &SaveGameMan::Update_Idle;
        return;
    }
    XtsVector<char> bytes;
    if (!pSetting->damaged.empty())
        std::memcpy(bytes.SetSize(static_cast<uint32_t>(pSetting->damaged.size())), pSetting->damaged.data(),
                    pSetting->damaged.size());
    // The copy goes out through the same m_Save object as ordinary saves, which works because only
    // one step is active at a time. Leftover items must go first.
    m_Save.ClearItems();
    m_Save.AddItem(free, bytes, Gui::LookupText("GUI.SaveTitle"), Gui::LookupText("GUI.MainDataSubTitleText"),
                   Gui::LookupText("GUI.MainDataFileDescText"));
    m_Save.Start(GetStorage(), pSetting->gamer);
    m_pfUpdate = &SaveGameMan::Update_KeepWaiting;
}

void SaveGameMan::Update_KeepWaiting()
{
    if (m_Save.GetResult() == kResult_Pending)
        return;
    SaveSetting* pSetting = Find(m_uSaving);
    if (pSetting)
    {
        pSetting->damaged.clear();
        if (m_Save.GetFileCount() == 1 && m_Save.GetResult(0) == kResult_Success)
        {
            PlayerDataLog(XUnitContext::kWarning, "save: the damaged stored file of gamer %llu is kept as \"%s%u\"",
                          static_cast<unsigned long long>(pSetting->uCode), kKeptGroup, m_uKeptIndex);
            // Granted only after the copy has been written. From here the original may be
            // replaced, and the queued save does so.
            pSetting->bMayWrite = 1;
            m_bSaveQueued = true;
        }
        else
            StopSaving(*pSetting, "the damaged stored file could not be kept");
    }
    // The damaged bytes must not stay behind as an item of a later save.
    m_Save.ClearItems();
    m_pfUpdate = &SaveGameMan::Update_Idle;
}
