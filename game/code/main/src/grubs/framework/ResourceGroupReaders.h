// The typed readers of resource groups: each turns one group of its row into
// a flat record whose texts point into the group's datum tree (never copied;
// groups live as long as the manager). A record is cleared before it is read:
// texts null, flags false, numbers 0, FEScaleMultiplier 1 and the front-end
// offset and rotation zero. Keys whose names begin with "?" are optional;
// every other missing key is reported by the datum reader and its field keeps
// the cleared value.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

class XString;

struct SpeechEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* SpeechBankName;
    const char* ProgressRequired;
};

struct GravestoneEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* Resource;
    const char* MappedPath;
    float FEScaleMultiplier;
    XVector3f FEOffset;
    const char* ProgressRequired;
};

struct GrubAttachment
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* Resource;
    const char* MappedPath;
    const char* Locator;
    bool CoversHead;
    bool CoversEyes;
    bool CoversMouth;
    float FEScaleMultiplier;
    XVector3f FEOffset;
    XVector3f FERotation;
    const char* FEToyLocator;
    const char* ProgressRequired;
};

struct GrubClassEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* ShortName;
    const char* MeshResource;
    const char* ElectrocutedMeshResource;
    float DefaultCoyness;
    float DefaultEyeZone;
    float DefaultBlendRate;
    float DefaultNeckInertia;
    float DefaultNeckBlend;
    float EyeLevel;
    float SpeechPitch;
};

struct VictoryDanceEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* AnimName;
    const char* MappedPath;
    const char* FrontendResource;
    const char* ProgressRequired;
    float FEScaleMultiplier;
    XVector3f FEOffset;
};

struct FortEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* GameName;
    const char* FrontendResource;
    const char* MappedPath;
    float FEScaleMultiplier;
    XVector3f FEOffset;
    const char* ProgressRequired;
};

struct HealthBarEntry
{
    const char* GroupName;
    const char* Name;
    const char* Desc;
    const char* GameFile;
    const char* FrontendResource;
};

struct HelpDialogEntry
{
    const char* GroupName;
    const char* TitleText;
    const char* HelpText;
    const char* SeenID;
    const char* NarrationID;
    const char* NarrationBank;
    bool Seen;
};

// The GUI's name hash (the GUI library's own sits above the framework): 5381,
// then h * 33 XOR each signed character, case-sensitive. The GUI's tests
// check that the two agree.
uint32_t GuiNameHash(const char* pszText);

// What the help pages need of player progress; the default knows no gamer,
// so every criterion reads as locked.
class ResourceGroupProgress
{
public:
    virtual ~ResourceGroupProgress() = default;
    // Whether the progress criterion is unlocked for the gamer of the GUI
    // user's local player.
    virtual bool IsUnlocked(uint32_t uGuiUser, const char* pszCriterion);
    // Completes the criterion's objective for that gamer (a help page
    // shown counts as seen from then on); the default keeps nothing.
    virtual void CompleteObjective(uint32_t uGuiUser, const char* pszCriterion);
};

// The readers every record type has: the count of its row, an entry by its
// index (a bad index is reported) and an entry by its group's name (E_FAIL
// without a report when no group has it).
template <class Entry> struct ResourceGroupRecords
{
    static uint32_t GetCount();
    static HRESULT GetEntry(uint32_t uIndex, Entry* pOut);
    static HRESULT GetEntryByName(const char* pszName, Entry* pOut);
};
extern template struct ResourceGroupRecords<SpeechEntry>;
extern template struct ResourceGroupRecords<GravestoneEntry>;
extern template struct ResourceGroupRecords<GrubClassEntry>;
extern template struct ResourceGroupRecords<VictoryDanceEntry>;
extern template struct ResourceGroupRecords<FortEntry>;
extern template struct ResourceGroupRecords<HealthBarEntry>;

namespace ResourceGroupSpeech
{
using Records = ResourceGroupRecords<SpeechEntry>;
inline constexpr auto GetSpeechCount = &Records::GetCount;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
} // namespace ResourceGroupSpeech

namespace ResourceGroupGravestone
{
using Records = ResourceGroupRecords<GravestoneEntry>;
inline constexpr auto GetGravestoneCount = &Records::GetCount;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
} // namespace ResourceGroupGravestone

namespace ResourceGroupGrubAttachments
{
// The variant picks "?MappedPath_<variant>" over "MappedPath" (at most
// three characters are used).
HRESULT GetAttachment(uint32_t uIndex, const char* pszVariant, GrubAttachment* pOut);
HRESULT GetAttachmentByName(const char* pszName, const char* pszVariant, GrubAttachment* pOut);
// Only what a list of attachments sorts and locks them by: the group's
// name, "Name", the three covers and "?ProgressRequired" (the rest of the
// record cleared). A list of many groups reads a fifth of the keys.
HRESULT GetAttachmentListing(uint32_t uIndex, GrubAttachment* pOut);
uint32_t GetPlainCount();
uint32_t GetCoveringCount();
// The first plain attachment, in row order, that is tall exactly when
// bTall is (its group name begins with "Tall", case-sensitive).
HRESULT FindPlainAttachment(GrubAttachment* pOut, const char* pszVariant, bool bTall);
// A plain attachment drawn with the logic random stream; E_FAIL without a
// draw when there is none.
HRESULT GetRandomPlainAttachment(GrubAttachment* pOut);
} // namespace ResourceGroupGrubAttachments

namespace ResourceGroupGrubClass
{
using Records = ResourceGroupRecords<GrubClassEntry>;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
} // namespace ResourceGroupGrubClass

namespace ResourceGroupVictoryDance
{
using Records = ResourceGroupRecords<VictoryDanceEntry>;
inline constexpr auto GetVictoryDanceCount = &Records::GetCount;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
} // namespace ResourceGroupVictoryDance

namespace ResourceGroupForts
{
using Records = ResourceGroupRecords<FortEntry>;
inline constexpr auto GetFortCount = &Records::GetCount;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
HRESULT GetGameName(const char* pszName, XString* pOut);
} // namespace ResourceGroupForts

namespace ResourceGroupHealthBars
{
using Records = ResourceGroupRecords<HealthBarEntry>;
inline constexpr auto GetHealthBarCount = &Records::GetCount;
inline constexpr auto GetEntry = &Records::GetEntry;
inline constexpr auto GetEntryByName = &Records::GetEntryByName;
} // namespace ResourceGroupHealthBars

namespace ResourceGroupHelpDialog
{
// Null restores the default; not owned.
void SetProgress(ResourceGroupProgress* pProgress);
uint32_t GetHelpCount();
HRESULT GetEntry(uint32_t uIndex, uint32_t uGuiUser, HelpDialogEntry* pOut);
HRESULT FindEntry(const char* pszName, uint32_t uGuiUser, HelpDialogEntry* pOut);
HRESULT GetEntryByGuiHash(uint32_t uHash, uint32_t uGuiUser, HelpDialogEntry* pOut);
// The page's "SeenID" criterion completed through the progress service.
void MarkSeen(uint32_t uGuiUser, const char* pszSeenId);
} // namespace ResourceGroupHelpDialog
