// Resource groups: every named piece of content a designer adds without code
// (themes, speech banks, gravestones, grub classes and attachments, forts,
// toys, moods, campaigns, help pages and more) is one top-level block of a
// datum group file whose "Type" names one of 20 rows. The manager files the
// groups of every file read into their rows, lets a later file replace a
// group of the same name when its version is at least as high, and answers
// lookups by row and index or by row and name hash. It never interprets a
// group: the per-type readers do.
//
// A group file may start with a "Header" that maps the file's folder and a
// pack archive under named roots and brings the pack's language texts, so a
// content pack adds its own groups, data and texts.
//
// Main thread only; groups are never removed, so their datum trees live as
// long as the manager.
#pragma once

#include <cstdint>
#include <vector>

#include "xapp/BaseTask.h"
#include "xbase/XTypes.h"

class IXStorage;
class IXStream;
class XString;

namespace Script
{
class Datum;
}

enum ResourceGroupType : uint32_t
{
    kResourceType_Themes = 0,
    kResourceType_Speech = 1,
    kResourceType_GraveStones = 2,
    kResourceType_Schemes = 3,
    kResourceType_Scripts = 4,
    kResourceType_GrubAttachments = 5,
    kResourceType_GrubClasses = 6,
    kResourceType_VictoryDances = 7,
    kResourceType_Forts = 8,
    kResourceType_HealthBars = 9,
    kResourceType_FeToys = 10,
    kResourceType_GameToys = 11,
    kResourceType_Moods = 12,
    kResourceType_PhysicsObjects = 13,
    kResourceType_Campaigns = 14,
    kResourceType_FMODEventFiles = 15,
    kResourceType_EquipEnabled = 16,
    kResourceType_Help = 17,
    kResourceType_DLC = 18,
    kResourceType_ProgressLocks = 19,
    kResourceType_Count = 20,
};

// The "Type" literal of each row (compared without regard to case).
extern const char* const g_ResourceTypeNames[kResourceType_Count];

// What the manager needs of subsystems that may not exist yet; the defaults
// do nothing (no language selected, no text table, no loading screen).
class ResourceGroupHooks
{
public:
    virtual ~ResourceGroupHooks() = default;
    // The application's language index and locale; false while no language
    // has been selected.
    virtual bool GetLanguage(uint32_t* pLanguage, uint32_t* pLocale);
    // Loads the text table at the path as an additional table of the
    // current language.
    virtual void LoadAdditionalTextTable(const char* pszPath);
    // Advances the loading screen by one step.
    virtual void StepLoadingScreen();
};

class ResourceGroupMan : public Service
{
    QOR_DECLARE_TASK_CLASS(ResourceGroupMan, XServiceClass)

public:
    // The buffer a pack's language path is formed in (terminator included).
    static constexpr uint32_t kLanguagePathSize = 256;
    static constexpr const char* kDownloadablePath = "dlc:/DLC.rpg";
    // Largest enciphered pack file read.
    static constexpr uint32_t kMaxPackSize = 64u << 20;

    ResourceGroupMan();
    ~ResourceGroupMan() override;
    static ResourceGroupMan* GetInstance() { return c_pTheInstance; }
    int32_t LogicalUpdate(uint32_t) override { return 33; }

    // Null restores the defaults; the hooks are not owned.
    static void SetHooks(ResourceGroupHooks* pHooks);

    static uint32_t GetGroupCount(uint32_t uType);
    // Past the end: asserted, null and 0.
    static Script::Datum* GetGroup(uint32_t uType, uint32_t uIndex);
    static uint32_t GetGroupNameHash(uint32_t uType, uint32_t uIndex);
    // The first group of the row whose name hash matches; E_FAIL (index
    // untouched) when none does.
    static HRESULT FindGroup(uint32_t uType, uint32_t uHash, uint32_t* pIndex);
    static HRESULT FindGroupByName(uint32_t uType, const char* pszName, uint32_t* pIndex);
    // Asserted and null when no group matches.
    static Script::Datum* FindGroupByHash(uint32_t uType, uint32_t uHash);
    // The lowest row holding a group of the name; kResourceType_Count when
    // none does.
    static uint32_t FindTypeOfGroup(const char* pszName);

    // Reads the file folder + fileName and files its groups.
    static void LoadGroupFile(const char* pszFolder, const char* pszFileName);
    // Reads the enciphered group file of the pack mounted as "dlc".
    static void LoadDownloadableGroups();
    // Files the groups of a parsed group file found in the folder.
    static void ReadGroups(const char* pszFolder, Script::Datum* pRoot);

    // Single keys of groups found by name (the typed readers): E_FAIL when
    // no group of the row has the name, else the datum reader's result.
    static HRESULT GetSpeechBankName(const char* pszName, XString* pOut);
    static HRESULT GetGravestoneMappedPath(const char* pszName, XString* pOut);
    static HRESULT GetGravestoneResource(const char* pszName, XString* pOut);
    static HRESULT GetGrubClassShortName(const char* pszName, const char** ppOut);
    static HRESULT GetGrubClassMeshResource(const char* pszName, const char** ppOut);
    static HRESULT GetVictoryDanceAnimName(const char* pszName, XString* pOut);
    static HRESULT GetHealthBarGameResource(const char* pszName, XString* pOut);
    // The name of gravestone group 0 (empty without one).
    static void GetDefaultGravestoneName(XString* pOut);
    // The "GameName" of a fort drawn with the logic random stream, drawn
    // again while it equals pszExclude; E_FAIL without a draw when no fort
    // other than the excluded one exists.
    static HRESULT PickRandomFort(XString* pOut, const char* pszExclude);
    // The same draw from another stream: the front end picks forts in GUI
    // events, outside the logic's steps, from the graphical stream.
    static HRESULT PickRandomFort(XString* pOut, const char* pszExclude, uint32_t (*pfnDraw)());

    // The archive path hash: 5381, then h * 33 XOR each byte, case-sensitive.
    static uint32_t CalcPathHash(const char* pszPath);
    // Whether the name is one of the game's own data roots, which a pack may
    // not shadow.
    static bool IsReservedRoot(const char* pszName);
    // The cipher key of pack files: the passphrase's letters, zero-filled
    // to 32 bytes.
    static void MakePackKey(uint8_t aKey[32]);
    uint32_t GetArchiveCount() const { return static_cast<uint32_t>(m_Archives.size()); }

    // The grub-attachment counts of the attachment readers (covering and
    // plain); kNotCounted until counted. They belong to the manager: a new
    // manager starts uncounted, and reading a group file resets both. Without
    // a manager they read as kNotCounted and are not kept.
    static constexpr uint32_t kNotCounted = 0xFFFFFFFFu;
    static uint32_t GetNumAttachments();
    static uint32_t GetNumPlainAttachments();
    static void SetAttachmentCounts(uint32_t uCovering, uint32_t uPlain);

private:
    struct Entry
    {
        uint32_t m_Version;
        Script::Datum* m_Data; // one reference
    };
    struct Archive
    {
        IXStorage* m_pStorage;
        IXStream* m_pStream;
        uint32_t m_uHash;
    };

    void MountDataZip(const char* pszZipPath, const char* pszMappedName);
    void LoadLanguage(const char* pszMappedName, const char* pszTranslations);
    void FileGroup(Script::Datum* pGroup, uint32_t uVersion);
    // The index of the first group of the row with the hash, or -1.
    int32_t IndexOfHash(uint32_t uType, uint32_t uHash) const;

    static ResourceGroupMan* c_pTheInstance;
    std::vector<Entry> m_Rows[kResourceType_Count];
    // The name hashes of each row's groups, beside the row, so a lookup by
    // name scans one contiguous run of words.
    std::vector<uint32_t> m_Hashes[kResourceType_Count];
    std::vector<Archive> m_Archives;
    uint32_t m_uNumAttachments = kNotCounted;
    uint32_t m_uNumPlainAttachments = kNotCounted;
};
