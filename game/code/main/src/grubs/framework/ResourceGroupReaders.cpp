/*
 * Fills flat records from the groups of the resource rows and answers single-key questions about
 * them. An indexed read clears the record, opens the group's typed block through OpenBlock, then
 * fetches key by key; once the block is open it returns S_OK, so a missing key shows only in its
 * field. Reads by name first turn the name into an index, then take the same path. RecordRow ties
 * a record type to its row and reader, from which the shared count, index and name readers are
 * built. The state held here is the progress service; the groups and the attachment counts belong
 * to ResourceGroupMan.
 */
#include "grubs/framework/ResourceGroupReaders.h"

#include <cstdio>
#include <cstring>

#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

using Script::Datum;

// The text must not be null; an empty one gives 5381. Worked for "a": 5381 * 33 = 177573, and
// 177573 XOR 97 = 177604. Overflow wraps in 32 bits and is part of the hash.
uint32_t GuiNameHash(const char* pszText)
{
    uint32_t uHash = 5381;
    // The casts sign-extend the byte whatever the platform's plain char is: 0xE9 enters as
    // 0xFFFFFFE9 and so flips the upper 24 bits too. Without them, names with non-ASCII letters
    // would hash differently between platforms.
    for (const char* p = pszText; *p; ++p)
        uHash = (uHash * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return uHash;
}

// A false here makes a help page that has a "SeenID" read as not seen.
bool ResourceGroupProgress::IsUnlocked(uint32_t, const char*)
{
    return false;
}

void ResourceGroupProgress::CompleteObjective(uint32_t, const char*) {}

namespace
{
ResourceGroupProgress g_DefaultProgress;
// Never null: it starts at the default and SetProgress puts the default back for null, so the help
// readers call through it without a check.
ResourceGroupProgress* g_pProgress = &g_DefaultProgress;

// The group's block of its type, after the group's name is stored; null
// (asserted) for a bad index or a group without the block.
const Datum* OpenBlock(uint32_t uType, uint32_t uIndex, const char* pszBlock, const char* pszBadIndex,
                       const char** ppGroupName)
{
    // The report carries this helper's file and line for every caller, so the text passed in is
    // what tells which row the bad index was meant for.
    if (!QorCheck(uIndex < ResourceGroupMan::GetGroupCount(uType), __FILE__, __LINE__, pszBadIndex))
        return nullptr;
    // The name is stored before the block is looked up, so a record whose group lacks the block
    // still says which group failed.
    const Datum* pGroup = ResourceGroupMan::GetGroup(uType, uIndex);
    *ppGroupName = pGroup->GetName().GetText();
    const Datum* pBlock = pGroup->Find(pszBlock);
    QOR_CHECK(pBlock != nullptr, "Child != 0");
    return pBlock;
}

// The block of the group of the row with the name; null without a report
// when no group has the name.
const Datum* FindBlock(uint32_t uType, const char* pszName, const char* pszBlock)
{
    uint32_t uIndex = 0;
    // A failed lookup is silent because an unknown name is an ordinary answer here, while a group
    // without its block is bad data and is reported below.
    if (ResourceGroupMan::FindGroupByName(uType, pszName, &uIndex) != S_OK)
        return nullptr;
    const Datum* pBlock = ResourceGroupMan::GetGroup(uType, uIndex)->Find(pszBlock);
    QOR_CHECK(pBlock != nullptr, "Child != 0");
    return pBlock;
}

// E_FAIL stands for both an unknown name and a missing block; past those, the result is that of
// the datum reader for the key.
HRESULT ReadString(uint32_t uType, const char* pszName, const char* pszBlock, const char* pszKey, XString* pOut)
{
    const Datum* pBlock = FindBlock(uType, pszName, pszBlock);
    return pBlock ? Script::ToString(pBlock, pszKey, pOut) : E_FAIL;
}

// Like ReadString, but hands out the datum's own text, so the pointer is good only as long as the
// group is. On an unknown name or a missing block *ppOut is not written.
HRESULT ReadText(uint32_t uType, const char* pszName, const char* pszBlock, const char* pszKey, const char** ppOut)
{
    const Datum* pBlock = FindBlock(uType, pszName, pszBlock);
    return pBlock ? Script::AsText(pBlock, pszKey, ppOut) : E_FAIL;
}

// Serves the record types that have a front-end scale.
template <class Entry>
void ClearFrontEnd(Entry* pOut)
{
    *pOut = Entry{};
    // Has to follow the clearing, which leaves the scale at 0; with 1 an entry that lacks the key
    // is shown at its own size instead of vanishing.
    pOut->FEScaleMultiplier = 1.0f;
}

// Takes any callable of an index and a record, so readers that need an extra argument (the
// variant, the GUI user) pass a lambda that holds it. When the name is unknown the record is left
// as it was, not cleared, unlike a read with a bad index.
template <class Entry, class Reader>
HRESULT ByName(uint32_t uType, const char* pszName, Entry* pOut, Reader read)
{
    uint32_t uIndex = 0;
    if (ResourceGroupMan::FindGroupByName(uType, pszName, &uIndex) != S_OK)
        return E_FAIL;
    return read(uIndex, pOut);
}

// One true cover is enough, and the search stops there.
bool IsCovering(const Datum* pBlock)
{
    for (const char* pszKey : {"CoversHead", "CoversEyes", "CoversMouth"})
    {
        // Declared anew for each key, so a key that can't be read counts as not covering.
        bool b = false;
        Script::ToBool(pBlock, pszKey, &b);
        if (b)
            return true;
    }
    return false;
}

bool IsPlainAttachment(uint32_t uIndex)
{
    const Datum* pBlock = ResourceGroupMan::GetGroup(kResourceType_GrubAttachments, uIndex)->Find("Attachment");
    // A group without the block is reported and counts as plain; the short circuit keeps the null
    // block away from IsCovering.
    return !QOR_CHECK(pBlock != nullptr, "Child != 0") || !IsCovering(pBlock);
}

// The manager's counts, counted first when a file read since made them
// stale.
void CountAttachments(uint32_t* pCovering, uint32_t* pPlain)
{
    *pCovering = ResourceGroupMan::GetNumAttachments();
    *pPlain = ResourceGroupMan::GetNumPlainAttachments();
    // One stale count is enough to recount both: a single pass yields the two, and together they
    // must add up to the number of groups.
    if (*pPlain != ResourceGroupMan::kNotCounted && *pCovering != ResourceGroupMan::kNotCounted)
        return;
    *pPlain = 0;
    *pCovering = 0;
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments);
    // Each group adds to exactly one of the counts: of five groups with two covering, the result
    // is 2 covering and 3 plain.
    for (uint32_t u = 0; u < uCount; ++u)
        ++(IsPlainAttachment(u) ? *pPlain : *pCovering);
    // Stored with the manager, so later calls skip the walk until the counts go stale again.
    ResourceGroupMan::SetAttachmentCounts(*pCovering, *pPlain);
}
} // namespace

namespace ResourceGroupSpeech
{
HRESULT ReadRecord(uint32_t uIndex, SpeechEntry* pOut)
{
    *pOut = SpeechEntry{};
    const Datum* pBlock =
        OpenBlock(kResourceType_Speech, uIndex, "Speech", "Speechbank index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "SpeechBankName", &pOut->SpeechBankName);
    Script::AsText(pBlock, "?ProgressRequired", &pOut->ProgressRequired);
    return S_OK;
}
} // namespace ResourceGroupSpeech

namespace ResourceGroupGravestone
{
// The scale keeps 1 when its key is missing, since ClearFrontEnd has set it before the block is
// opened.
HRESULT ReadRecord(uint32_t uIndex, GravestoneEntry* pOut)
{
    ClearFrontEnd(pOut);
    const Datum* pBlock =
        OpenBlock(kResourceType_GraveStones, uIndex, "Gravestone", "gravestone index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "Resource", &pOut->Resource);
    Script::AsText(pBlock, "MappedPath", &pOut->MappedPath);
    Script::ToNumber(pBlock, "FEScaleMultiplier", &pOut->FEScaleMultiplier);
    Script::ToVector(pBlock, "FEOffset", &pOut->FEOffset);
    Script::AsText(pBlock, "?ProgressRequired", &pOut->ProgressRequired);
    return S_OK;
}
} // namespace ResourceGroupGravestone

namespace ResourceGroupGrubAttachments
{
// The keys an item list shows: its name, what it covers and its lock.
static void ReadListingKeys(const Datum* pBlock, GrubAttachment* pOut)
{
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::ToBool(pBlock, "CoversHead", &pOut->CoversHead);
    Script::ToBool(pBlock, "CoversEyes", &pOut->CoversEyes);
    Script::ToBool(pBlock, "CoversMouth", &pOut->CoversMouth);
    Script::AsText(pBlock, "?ProgressRequired", &pOut->ProgressRequired);
}

// A null variant is taken as an empty one, which looks for "?MappedPath_" before the general key.
HRESULT GetAttachment(uint32_t uIndex, const char* pszVariant, GrubAttachment* pOut)
{
    ClearFrontEnd(pOut);
    const Datum* pBlock = OpenBlock(kResourceType_GrubAttachments, uIndex, "Attachment",
                                    "Attachment index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    ReadListingKeys(pBlock, pOut);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "Resource", &pOut->Resource);
    Script::AsText(pBlock, "Locator", &pOut->Locator);
    Script::ToNumber(pBlock, "FEScaleMultiplier", &pOut->FEScaleMultiplier);
    Script::ToVector(pBlock, "FEOffset", &pOut->FEOffset);
    Script::ToVector(pBlock, "?FERotation", &pOut->FERotation);
    Script::AsText(pBlock, "FEToyLocator", &pOut->FEToyLocator);
    // The key is formed in 16 bytes, so at most three letters of the
    // variant count.
    char szKey[16];
    // The fixed part takes 12 characters and the ending null one, which leaves 3: "sd" forms
    // "?MappedPath_sd", while "abcd" is cut to "?MappedPath_abc". The leading "?" keeps a group
    // without that variant from being reported.
    std::snprintf(szKey, sizeof(szKey), "?MappedPath_%s", pszVariant ? pszVariant : "");
    // The general key is read only when the variant's fails. It is not optional, so a group with
    // neither is reported and MappedPath stays null.
    if (Script::AsText(pBlock, szKey, &pOut->MappedPath) != S_OK)
        Script::AsText(pBlock, "MappedPath", &pOut->MappedPath);
    return S_OK;
}

// Fields outside the listing hold their cleared values even if the group has the keys, so a caller
// that needs a resource or path must use GetAttachment.
HRESULT GetAttachmentListing(uint32_t uIndex, GrubAttachment* pOut)
{
    ClearFrontEnd(pOut);
    const Datum* pBlock = OpenBlock(kResourceType_GrubAttachments, uIndex, "Attachment",
                                    "Attachment index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    ReadListingKeys(pBlock, pOut);
    return S_OK;
}

HRESULT GetAttachmentByName(const char* pszName, const char* pszVariant, GrubAttachment* pOut)
{
    return ByName(kResourceType_GrubAttachments, pszName, pOut,
                  [pszVariant](uint32_t u, GrubAttachment* p) { return GetAttachment(u, pszVariant, p); });
}

// The first call after the counts went stale walks all attachments; others return the stored
// number.
uint32_t GetPlainCount()
{
    uint32_t uCovering = 0;
    uint32_t uPlain = 0;
    CountAttachments(&uCovering, &uPlain);
    return uPlain;
}

uint32_t GetCoveringCount()
{
    uint32_t uCovering = 0;
    uint32_t uPlain = 0;
    CountAttachments(&uCovering, &uPlain);
    return uCovering;
}

// When nothing matches, E_FAIL comes back without a report and the record is untouched.
HRESULT FindPlainAttachment(GrubAttachment* pOut, const char* pszVariant, bool bTall)
{
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments);
    for (uint32_t u = 0; u < uCount; ++u)
    {
        const char* pszName = ResourceGroupMan::GetGroup(kResourceType_GrubAttachments, u)->GetName().GetText();
        // The name is tested first because it is the cheaper test: IsPlainAttachment looks up the
        // block and up to three keys.
        if ((std::strncmp(pszName, "Tall", 4) == 0) == bTall && IsPlainAttachment(u))
            return GetAttachment(u, pszVariant, pOut);
    }
    return E_FAIL;
}

// Draws a rank among the plain attachments, then walks the row to the one with that rank, so one
// draw is used however many covering ones lie between.
HRESULT GetRandomPlainAttachment(GrubAttachment* pOut)
{
    const uint32_t uPlain = GetPlainCount();
    // Besides being the answer for an empty set, this keeps the remainder below from dividing by
    // zero.
    if (uPlain == 0)
        return E_FAIL;
    // With plain attachments at 0, 2 and 3, a draw of 7 gives 7 % 3 = 1: group 0 lowers the rank
    // to 0, group 1 is skipped as covering and group 2 is returned.
    uint32_t uWanted = QorLogicRand() % uPlain;
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments);
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (!IsPlainAttachment(u))
            continue;
        if (uWanted == 0)
            return GetAttachment(u, "sd", pOut);
        --uWanted;
    }
    // Reached only if the stored plain count is higher than what this walk finds.
    return E_FAIL;
}
} // namespace ResourceGroupGrubAttachments

namespace ResourceGroupGrubClass
{
// Four numbers get a default other than zero. They are set after the clearing and before the keys
// are read, so a value in the data replaces them and a missing key leaves them.
HRESULT ReadRecord(uint32_t uIndex, GrubClassEntry* pOut)
{
    *pOut = GrubClassEntry{};
    pOut->DefaultBlendRate = 0.03f;
    pOut->DefaultNeckInertia = 2.0f;
    pOut->DefaultNeckBlend = 6.0f;
    pOut->EyeLevel = 9.0f;
    const Datum* pBlock =
        OpenBlock(kResourceType_GrubClasses, uIndex, "GrubClass", "Grub class index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "ShortName", &pOut->ShortName);
    Script::AsText(pBlock, "MeshResource", &pOut->MeshResource);
    Script::AsText(pBlock, "ElectrocutedMeshResource", &pOut->ElectrocutedMeshResource);
    Script::ToNumber(pBlock, "DefaultCoyness", &pOut->DefaultCoyness);
    Script::ToNumber(pBlock, "DefaultEyeZone", &pOut->DefaultEyeZone);
    Script::ToNumber(pBlock, "DefaultBlendRate", &pOut->DefaultBlendRate);
    Script::ToNumber(pBlock, "DefaultNeckInertia", &pOut->DefaultNeckInertia);
    Script::ToNumber(pBlock, "DefaultNeckBlend", &pOut->DefaultNeckBlend);
    Script::ToNumber(pBlock, "EyeLevel", &pOut->EyeLevel);
    Script::ToNumber(pBlock, "SpeechPitch", &pOut->SpeechPitch);
    return S_OK;
}
} // namespace ResourceGroupGrubClass

namespace ResourceGroupVictoryDance
{
HRESULT ReadRecord(uint32_t uIndex, VictoryDanceEntry* pOut)
{
    ClearFrontEnd(pOut);
    const Datum* pBlock = OpenBlock(kResourceType_VictoryDances, uIndex, "VictoryDance",
                                    "Victory dance index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "AnimName", &pOut->AnimName);
    Script::AsText(pBlock, "MappedPath", &pOut->MappedPath);
    Script::AsText(pBlock, "FrontendResource", &pOut->FrontendResource);
    Script::AsText(pBlock, "?ProgressRequired", &pOut->ProgressRequired);
    Script::ToNumber(pBlock, "FEScaleMultiplier", &pOut->FEScaleMultiplier);
    Script::ToVector(pBlock, "FEOffset", &pOut->FEOffset);
    return S_OK;
}
} // namespace ResourceGroupVictoryDance

namespace ResourceGroupForts
{
HRESULT ReadRecord(uint32_t uIndex, FortEntry* pOut)
{
    ClearFrontEnd(pOut);
    const Datum* pBlock = OpenBlock(kResourceType_Forts, uIndex, "Fort", "Fort index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "GameName", &pOut->GameName);
    Script::AsText(pBlock, "FrontendResource", &pOut->FrontendResource);
    Script::AsText(pBlock, "MappedPath", &pOut->MappedPath);
    Script::ToNumber(pBlock, "FEScaleMultiplier", &pOut->FEScaleMultiplier);
    Script::ToVector(pBlock, "FEOffset", &pOut->FEOffset);
    Script::AsText(pBlock, "?ProgressRequired", &pOut->ProgressRequired);
    return S_OK;
}

// Takes the group's name and gives the "GameName" of its block, the same text that PickRandomFort
// returns and excludes by.
HRESULT GetGameName(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_Forts, pszName, "Fort", "GameName", pOut);
}
} // namespace ResourceGroupForts

namespace ResourceGroupHealthBars
{
HRESULT ReadRecord(uint32_t uIndex, HealthBarEntry* pOut)
{
    *pOut = HealthBarEntry{};
    const Datum* pBlock =
        OpenBlock(kResourceType_HealthBars, uIndex, "HealthBar", "Health bar index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "Name", &pOut->Name);
    Script::AsText(pBlock, "Desc", &pOut->Desc);
    Script::AsText(pBlock, "GameFile", &pOut->GameFile);
    Script::AsText(pBlock, "FrontendResource", &pOut->FrontendResource);
    return S_OK;
}
} // namespace ResourceGroupHealthBars

// Each record type's row and reader (above); the readers every type has
// follow from them.
template <uint32_t uType, auto pfnRead> struct RowOf
{
    static constexpr uint32_t kType = uType;
    static constexpr auto Read = pfnRead;
};
// Left without a definition, so using ResourceGroupRecords with a record type that has no row
// below fails to compile. The specialisations must stand before the instantiations further down,
// which use them.
template <class Entry> struct RecordRow;
template <> struct RecordRow<SpeechEntry> : RowOf<kResourceType_Speech, &ResourceGroupSpeech::ReadRecord>
{
};
template <> struct RecordRow<GravestoneEntry> : RowOf<kResourceType_GraveStones, &ResourceGroupGravestone::ReadRecord>
{
};
template <> struct RecordRow<GrubClassEntry> : RowOf<kResourceType_GrubClasses, &ResourceGroupGrubClass::ReadRecord>
{
};
template <>
struct RecordRow<VictoryDanceEntry> : RowOf<kResourceType_VictoryDances, &ResourceGroupVictoryDance::ReadRecord>
{
};
template <> struct RecordRow<FortEntry> : RowOf<kResourceType_Forts, &ResourceGroupForts::ReadRecord>
{
};
template <> struct RecordRow<HealthBarEntry> : RowOf<kResourceType_HealthBars, &ResourceGroupHealthBars::ReadRecord>
{
};

template <class Entry> uint32_t ResourceGroupRecords<Entry>::GetCount()
{
    return ResourceGroupMan::GetGroupCount(RecordRow<Entry>::kType);
}

template <class Entry> HRESULT ResourceGroupRecords<Entry>::GetEntry(uint32_t uIndex, Entry* pOut)
{
    return RecordRow<Entry>::Read(uIndex, pOut);
}

// Resolves the name in the record's own row; the same name in another row is not found.
template <class Entry> HRESULT ResourceGroupRecords<Entry>::GetEntryByName(const char* pszName, Entry* pOut)
{
    return ByName(RecordRow<Entry>::kType, pszName, pOut, RecordRow<Entry>::Read);
}

// The member definitions are visible in this source alone and the header declares these
// instantiations extern, so a new record type needs a RecordRow, a line here and one in the
// header; without the line here, its users fail to link.
template struct ResourceGroupRecords<SpeechEntry>;
template struct ResourceGroupRecords<GravestoneEntry>;
template struct ResourceGroupRecords<GrubClassEntry>;
template struct ResourceGroupRecords<VictoryDanceEntry>;
template struct ResourceGroupRecords<FortEntry>;
template struct ResourceGroupRecords<HealthBarEntry>;

namespace ResourceGroupHelpDialog
{
// One service serves all GUI users. The caller keeps it alive while it is set and passes null
// before destroying it.
void SetProgress(ResourceGroupProgress* pProgress)
{
    g_pProgress = pProgress ? pProgress : &g_DefaultProgress;
}

uint32_t GetHelpCount()
{
    return ResourceGroupMan::GetGroupCount(kResourceType_Help);
}

// Seen is worked out at the time of the read and does not follow later progress; read the entry
// again after MarkSeen to get the new state.
HRESULT GetEntry(uint32_t uIndex, uint32_t uGuiUser, HelpDialogEntry* pOut)
{
    *pOut = HelpDialogEntry{};
    const Datum* pBlock =
        OpenBlock(kResourceType_Help, uIndex, "HelpData", "Help Dialog index it too high", &pOut->GroupName);
    if (!pBlock)
        return E_FAIL;
    Script::AsText(pBlock, "TitleText", &pOut->TitleText);
    Script::AsText(pBlock, "HelpText", &pOut->HelpText);
    Script::AsText(pBlock, "SeenID", &pOut->SeenID);
    Script::AsText(pBlock, "NarrationID", &pOut->NarrationID);
    Script::AsText(pBlock, "?NarrationBank", &pOut->NarrationBank);
    // A page with a missing or empty "SeenID" has nothing to be tracked by and counts as seen, so
    // the progress service is asked only about a real id.
    pOut->Seen = true;
    if (pOut->SeenID && pOut->SeenID[0] != '\0')
        pOut->Seen = g_pProgress->IsUnlocked(uGuiUser, pOut->SeenID);
    return S_OK;
}

HRESULT FindEntry(const char* pszName, uint32_t uGuiUser, HelpDialogEntry* pOut)
{
    return ByName(kResourceType_Help, pszName, pOut,
                  [uGuiUser](uint32_t u, HelpDialogEntry* p) { return GetEntry(u, uGuiUser, p); });
}

// Hashes the group names in row order on each call, as no table of hashes is kept. If two names
// share a hash, the earlier group wins; no match gives E_FAIL without a report.
HRESULT GetEntryByGuiHash(uint32_t uHash, uint32_t uGuiUser, HelpDialogEntry* pOut)
{
    const uint32_t uCount = GetHelpCount();
    for (uint32_t u = 0; u < uCount; ++u)
        if (GuiNameHash(ResourceGroupMan::GetGroup(kResourceType_Help, u)->GetName().GetText()) == uHash)
            return GetEntry(u, uGuiUser, pOut);
    return E_FAIL;
}

void MarkSeen(uint32_t uGuiUser, const char* pszSeenId)
{
    // Mirrors the test in GetEntry: a page without an id already reads as seen, so there is
    // nothing to complete.
    if (pszSeenId && *pszSeenId)
        g_pProgress->CompleteObjective(uGuiUser, pszSeenId);
}
} // namespace ResourceGroupHelpDialog

HRESULT ResourceGroupMan::GetSpeechBankName(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_Speech, pszName, "Speech", "SpeechBankName", pOut);
}

HRESULT ResourceGroupMan::GetGravestoneMappedPath(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_GraveStones, pszName, "Gravestone", "MappedPath", pOut);
}

HRESULT ResourceGroupMan::GetGravestoneResource(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_GraveStones, pszName, "Gravestone", "Resource", pOut);
}

HRESULT ResourceGroupMan::GetGrubClassShortName(const char* pszName, const char** ppOut)
{
    return ReadText(kResourceType_GrubClasses, pszName, "GrubClass", "ShortName", ppOut);
}

HRESULT ResourceGroupMan::GetGrubClassMeshResource(const char* pszName, const char** ppOut)
{
    return ReadText(kResourceType_GrubClasses, pszName, "GrubClass", "MeshResource", ppOut);
}

HRESULT ResourceGroupMan::GetVictoryDanceAnimName(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_VictoryDances, pszName, "VictoryDance", "AnimName", pOut);
}

HRESULT ResourceGroupMan::GetHealthBarGameResource(const char* pszName, XString* pOut)
{
    return ReadString(kResourceType_HealthBars, pszName, "HealthBar", "GameResource", pOut);
}

// The default is the first group of the row, so the order of the data decides it. The result is
// the group's name, as the by-name readers expect, not its "Name" key, and is empty when the row
// is.
void ResourceGroupMan::GetDefaultGravestoneName(XString* pOut)
{
    *pOut = "";
    if (GetGroupCount(kResourceType_GraveStones) == 0)
        return;
    const Datum* pGroup = GetGroup(kResourceType_GraveStones, 0);
    // Only reports: the name is handed out even when the block is missing.
    QOR_CHECK(pGroup->Find("Gravestone") != nullptr, "Child != 0");
    *pOut = pGroup->GetName().GetText();
}

HRESULT ResourceGroupMan::PickRandomFort(XString* pOut, const char* pszExclude)
{
    return PickRandomFort(pOut, pszExclude, &QorLogicRand);
}

// Draws until a fort passes, so the number of draws varies. With game names A, B, C and B
// excluded, draws 4, 1, 5 give indices 1, 1, 2: B is refused twice, then C is taken. pfnDraw must
// sooner or later reach an allowed index, or the loop does not end.
HRESULT ResourceGroupMan::PickRandomFort(XString* pOut, const char* pszExclude, uint32_t (*pfnDraw)())
{
    const uint32_t uCount = GetGroupCount(kResourceType_Forts);
    // A name the draw could end on must exist, or the draw would never end.
    uint32_t uCandidates = 0;
    for (uint32_t u = 0; u < uCount; ++u)
    {
        const char* pszGameName = "";
        // The "?" keeps this counting pass quiet about forts without a game name; the draw below
        // reports one if it lands on it. Both passes treat such a fort as having an empty name, so
        // they agree on what is allowed.
        Script::AsText(GetGroup(kResourceType_Forts, u), "?Fort.GameName", &pszGameName);
        if (!pszExclude || std::strcmp(pszGameName, pszExclude) != 0)
            ++uCandidates;
    }
    // Also covers an empty row, which would otherwise make the remainder below divide by zero. No
    // draw has been made yet, and *pOut is unchanged.
    if (uCandidates == 0)
        return E_FAIL;
    for (;;)
    {
        const Datum* pGroup = GetGroup(kResourceType_Forts, pfnDraw() % uCount);
        const Datum* pBlock = pGroup->Find("Fort");
        QOR_CHECK(pBlock != nullptr, "Child != 0");
        const char* pszGameName = "";
        if (pBlock)
            Script::AsText(pBlock, "GameName", &pszGameName);
        // Compares game names, case-sensitive, not group names; with a null exclusion the first
        // draw is taken.
        if (!pszExclude || std::strcmp(pszGameName, pszExclude) != 0)
        {
            *pOut = pszGameName;
            return S_OK;
        }
    }
}
