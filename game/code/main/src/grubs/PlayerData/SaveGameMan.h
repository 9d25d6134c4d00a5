// The save manager: the engine service through which every local player's
// data reaches the platform's storage and comes back. One record per
// registered gamer; each gamer's data is the stored file "MainData" of the
// storage group "CoreSave", one fixed-size block (SaveBlock.h) holding the
// main file of the save data tree (SaveData.h). The manager moves one
// gamer at a time through the file requests, driven by one state function
// per logical update (every 33 ms).
//
// Beyond the plain cycle it keeps a player's data safe:
// - requests that arrive while it is busy are queued and run once it is
//   idle, never cutting short a load or a save in flight;
// - a gamer whose load is pending or failed is never written (his initial
//   data would replace his real save), unless the enumeration said he has
//   no stored file yet;
// - a stored file that cannot be read (damaged, unparseable, of an unknown
//   version) is first kept, byte for byte, as the first free
//   "MainDataKept1" to "MainDataKept9"; only then is "MainData" written
//   afresh. When no copy can be kept, or the platform reports the file
//   corrupt without handing out its bytes, saving stays off for that gamer
//   until ReEnableSaving, with a report;
// - the digest and text recorded at a successful save are those of the
//   data that went into the block, so a change made while the save was on
//   its way is written next time;
// - a block that would not fit, or whose text does not read back to the
//   same tree, is refused: the old file stays and the data stays changed.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xapp/BaseTask.h"
#include "xplatform/XPlatformFiles.h"

inline constexpr GUID CLSID_SaveGameMan = {0x7C2B3E51, 0x94A6, 0x4D0F, {0xB8, 0x3C, 0x21, 0x5E, 0x6A, 0x90, 0xD4, 0x17}};

// What the manager shows while it saves (the autosave indicator): shown
// while a save is on its way and for the update after it; the default
// shows nothing.
class SaveIndicator
{
public:
    virtual ~SaveIndicator() = default;
    virtual void Show(bool bShow) {}
};

class SaveGameMan : public Service
{
    QOR_DECLARE_TASK_CLASS(SaveGameMan, XServiceClass)

public:
    static constexpr const char* kMainFile = "MainData";
    static constexpr const char* kGroup = "CoreSave";
    static constexpr const char* kKeptGroup = "MainDataKept";
    static constexpr uint32_t kKeptCount = 9;

    SaveGameMan();
    ~SaveGameMan() override;
    static SaveGameMan* GetInstance() { return c_pTheInstance; }

    // The indicator, then the state function; every 33 ms.
    int32_t LogicalUpdate(uint32_t uTime) override;

    // The storage the requests go to (the platform bridge's, unless a test
    // gives another), and the indicator (not owned; null: none).
    static void SetStorageSource(XPlatform::Storage (*pfnStorage)());
    // Called at the start of every update (the unit's sign-in watcher);
    // null: none.
    static void SetSignInWatcher(void (*pfnWatcher)(SaveGameMan& rMan));
    // What makes the indicator of each new manager (the unit's autosave
    // mesh); null: none. The manager owns what it makes.
    static void SetIndicatorFactory(std::unique_ptr<SaveIndicator> (*pfnFactory)());
    // Another indicator (not owned; null: none), in place of the made one.
    void SetIndicator(SaveIndicator* pIndicator);
    SaveIndicator* GetIndicator() const { return m_pIndicator; }

    // Idle: no state function running, nothing queued, and the indicator
    // down (it stays up for the update after a save).
    bool IsIdle() const;
    bool IsSaving() const;

    void RegisterGamer(const XPlatform::Gamer& gamer);
    // Removes the gamer from the save data, progress tracking and the
    // records.
    void UnregisterGamer(const XPlatform::Gamer& gamer);
    void UnregisterAllGamers();
    bool IsRegistered(uint64_t uGamer) const;
    // The gamers in registration order.
    std::vector<XPlatform::Gamer> GetGamers() const;

    // A newly signed-in gamer's default data: the initial save data,
    // registration, and progress tracking.
    void InitialiseGamerData(const XPlatform::Gamer& gamer);
    // Requests a load of the gamer's stored file; with bSaveAfterLoad a
    // gamer without one gets it written.
    void TriggerLoadGame(const XPlatform::Gamer& gamer, bool bSaveAfterLoad);
    // Requests a save of every changed gamer.
    void TriggerSaveGame();
    // Forces a save of the gamer (his data counts as changed).
    void TriggerSaveGameOnBoot(const XPlatform::Gamer& gamer);
    // Saving of the gamer on again; after a file the platform called
    // corrupt, his current data is written over it.
    void ReEnableSaving(const XPlatform::Gamer& gamer, bool bSaveNow);
    bool IsSaveEnabled(const XPlatform::Gamer& gamer) const;
    bool HasLoadFailed(const XPlatform::Gamer& gamer) const;
    bool IsSaveDuplicated(const XPlatform::Gamer& gamer) const;
    // Whether the gamer's stored file was loaded (or found missing), so
    // that writing it can lose nothing.
    bool IsLoaded(const XPlatform::Gamer& gamer) const;
    // "MainData" named: the next save rewrites it.
    void FlagSaveCorrupt(const XPlatform::Gamer& gamer, const char* pszFile);

private:
    struct SaveSetting
    {
        XPlatform::Gamer gamer;
        uint64_t uCode = 0;
        XPlatform::FileEnum files;
        uint8_t bSaveEnabled = 1;
        uint8_t bLoadFailed = 0;
        uint8_t bSaveDuplicated = 0;
        uint8_t bLoadRequested = 0;
        uint8_t bSaveAfterLoad = 0;
        uint8_t bBootSave = 0;
        // The stored file was read, or found missing: writing it loses
        // nothing.
        uint8_t bMayWrite = 0;
        // A damaged stored file waiting to be kept.
        uint8_t bKeepPending = 0;
        // The platform called the stored file corrupt (handing out no
        // bytes): enabling saving again rewrites it.
        uint8_t bCorrupt = 0;
        std::string damaged;
        // What the save in flight holds.
        std::string pendingDigest;
        std::string pendingText;
    };
    using UpdateFn = void (SaveGameMan::*)();

    void Update_Idle();
    void Update_SaveFind();
    void Update_BootEnum();
    void Update_SaveWaiting();
    void Update_LoadFind();
    void Update_LoadEnum();
    void Update_LoadWaiting();
    void Update_KeepEnum();
    void Update_KeepWaiting();

    SaveSetting* Find(uint64_t uCode);
    const SaveSetting* Find(uint64_t uCode) const;
    SaveSetting* FindChecked(const XPlatform::Gamer& gamer);
    bool AddGamerToSave(SaveSetting& rSetting);
    // The block of the gamer's main file, checked; false (reported) when
    // it cannot be written.
    bool BuildBlock(SaveSetting& rSetting, XtsVector<char>& block);
    // Reads a loaded block into the tree; false when it is damaged.
    bool ReadBlock(SaveSetting& rSetting, const XtsVector<char>& data);
    void StopSaving(SaveSetting& rSetting, const char* pszWhy);
    void UpdateIndicator();
    XPlatform::Storage GetStorage() const;

    UpdateFn m_pfUpdate = &SaveGameMan::Update_Idle;
    XPlatform::FileLoad m_Load;
    XPlatform::FileSave m_Save;
    XPlatform::FileEnum m_KeptEnum;
    std::vector<SaveSetting> m_SaveSettings;
    uint64_t m_uLoading = 0;
    uint64_t m_uSaving = 0;
    bool m_bSaveQueued = false;
    uint32_t m_uKeptIndex = 0;
    std::unique_ptr<SaveIndicator> m_OwnIndicator;
    SaveIndicator* m_pIndicator = nullptr;
    uint32_t m_uIndicatorTime = 0;

    static SaveGameMan* c_pTheInstance;
};
