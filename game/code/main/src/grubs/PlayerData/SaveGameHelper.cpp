/*
 * Reads and changes the keys of a gamer's main data held in the SaveData tree. Readers go through
 * Live, which lends the open group's clone or the tree's own node. Writers build an Edit, change
 * the clone it holds and call Store as their last step, so outside a group a writer that returns
 * early leaves the tree as it was. While a WriteGroup is open, its clone in g_Open serves readers
 * and writers alike, and its destructor makes the one SetMainData call. The entry accessors work
 * on a datum the caller holds and reach no gamer by themselves.
 */
#include "grubs/PlayerData/SaveGameHelper.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/PlayerData/PlayerDataUnit.h"
#include "grubs/PlayerData/SaveData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace SaveGameHelper
{
namespace
{
WriteGroup* g_pGroups = nullptr;

// Ties a gamer code to the clone that the edits of his open WriteGroup share. The group's
// constructor adds it to g_Open and a destructor takes it out.
struct GroupState
{
    uint64_t uGamer = 0;
    // Holds one reference, released when the entry leaves g_Open. Null when the main data could
    // not be cloned; reads in the group then find nothing and Store does nothing.
    Datum* pClone = nullptr;
    // Set by Edit::Store. Without it the group ends without touching the tree, so a group that
    // only read causes no store.
    bool bChanged = false;
};
// The open groups' clones, innermost last (one per gamer).
std::vector<GroupState> g_Open;

// A linear search, null when the gamer has no open group. The pointer leads into g_Open and holds
// only until a group opens or closes, so an Edit must not outlive the writer call that made it.
GroupState* OpenGroup(uint64_t uGamer)
{
    for (GroupState& state : g_Open)
        if (state.uGamer == uGamer)
            return &state;
    return nullptr;
}

// One write: the clone it changes (the group's when one is open), and the
// store when it is done.
class Edit
{
public:
    explicit Edit(uint64_t uGamer) : m_uGamer(uGamer), m_pGroup(OpenGroup(uGamer))
    {
        // The group's clone is only borrowed, while a clone made here brings a reference that the
        // destructor must give back. Either can be null, and Get then returns null.
        m_pData = m_pGroup ? m_pGroup->pClone : SaveGame::CloneMainData(uGamer);
    }
    ~Edit()
    {
        // Releasing a group's clone here would pull it from under the later writes of the same
        // group.
        if (!m_pGroup && m_pData)
            m_pData->Release();
    }
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    Datum* Get() const { return m_pData; }
    // Called only after the whole change has succeeded. In a group it just marks the clone as
    // changed; otherwise SetMainData puts a clone of m_pData in the tree, so this object still
    // owns its own and releases it afterwards.
    void Store()
    {
        if (!m_pData)
            return;
        if (m_pGroup)
            m_pGroup->bChanged = true;
        else
            SaveData::SetMainData(m_uGamer, m_pData);
    }

private:
    uint64_t m_uGamer;
    GroupState* m_pGroup;
    Datum* m_pData = nullptr;
};

// The live main data for reading (the open group's clone while one is
// open, so a group reads its own writes).
const Datum* Live(uint64_t uGamer)
{
    // A group whose clone is null answers null here; there is no falling back to the tree's node
    // while the group is open.
    if (const GroupState* pGroup = OpenGroup(uGamer))
        return pGroup->pClone;
    // The node belongs to the tree and may be replaced by the next store, so readers use it at
    // once and do not keep it.
    const Datum* pMain = SaveData::GetMainData(uGamer);
    QOR_CHECK(pMain != nullptr, "UserData");
    return pMain;
}

// Readers of keys that must be present ask with a leading "+", those of keys that may be absent
// with "?". "MicMode" becomes "+MicMode" here.
std::string Required(const char* pszKey)
{
    return std::string("+") + pszKey;
}

// Starts from 0, which is also the answer when the gamer has no main data, so a caller cannot tell
// that case from a stored 0.
uint32_t GetUnsigned(uint64_t uGamer, const char* pszKey)
{
    uint32_t uValue = 0;
    if (const Datum* pMain = Live(uGamer))
        Script::ToNumber(pMain, Required(pszKey).c_str(), &uValue);
    return uValue;
}

// Goes straight to SetNumber and has no branch that adds the key, unlike PutNumber; it is meant
// for keys listed in GetRequiredKeys. A failed SetNumber is reported and not stored.
void SetUnsigned(uint64_t uGamer, const char* pszKey, uint32_t uValue)
{
    Edit edit(uGamer);
    if (edit.Get() && QOR_CHECK(XSUCCEEDED(Script::SetNumber(edit.Get(), pszKey, uValue)), "XSUCCEEDED(Result)"))
        edit.Store();
}

// The default is the answer when there is no main data to read.
float GetFloat(uint64_t uGamer, const char* pszKey, float fDefault)
{
    float fValue = fDefault;
    if (const Datum* pMain = Live(uGamer))
        Script::ToNumber(pMain, Required(pszKey).c_str(), &fValue);
    return fValue;
}

void SetFloat(uint64_t uGamer, const char* pszKey, float fValue)
{
    Edit edit(uGamer);
    if (edit.Get() && QOR_CHECK(XSUCCEEDED(Script::SetNumber(edit.Get(), pszKey, fValue)), "XSUCCEEDED(Result)"))
        edit.Store();
}

XString GetText(uint64_t uGamer, const char* pszKey)
{
    XString text;
    if (const Datum* pMain = Live(uGamer))
        Script::ToString(pMain, Required(pszKey).c_str(), &text);
    return text;
}

void SetText(uint64_t uGamer, const char* pszKey, const char* pszValue)
{
    Edit edit(uGamer);
    // A null value is written as empty text, and the key is expected to exist already, as in
    // SetUnsigned.
    if (edit.Get() &&
        QOR_CHECK(XSUCCEEDED(Script::SetText(edit.Get(), pszKey, pszValue ? pszValue : "")), "XSUCCEEDED(Result)"))
        edit.Store();
}

// The child of the node, created (empty) when absent.
Datum* ChildOrNew(Datum* pParent, const char* pszName)
{
    Datum* pChild = pParent ? pParent->Find(pszName) : nullptr;
    return pChild ? pChild : Datum::Add(pParent, pszName, "");
}

// Stores the number under the key of the node: an existing entry takes
// the value, a missing one is added.
bool PutNumber(Datum* pNode, const char* pszKey, uint32_t uValue)
{
    // Lets writers pass on the result of Get or Find unchecked: a null node comes back as false,
    // and they skip the store.
    if (!pNode)
        return false;
    if (pNode->Find(pszKey))
        return XSUCCEEDED(Script::SetNumber(pNode, pszKey, uValue));
    return Script::AddNumber(pNode, pszKey, uValue) != nullptr;
}
} // namespace

WriteGroup::WriteGroup(uint64_t uGamer) : m_uGamer(uGamer), m_pOuter(g_pGroups)
{
    g_pGroups = this;
    if (!QOR_CHECK(OpenGroup(uGamer) == nullptr, "one write group per gamer"))
    {
        m_bAbandoned = true;
        return;
    }
    // The clone is a snapshot taken now. When the group ends, it replaces the whole main data, so
    // anything put in the tree for this gamer by another way in between, such as a load, would be
    // overwritten.
    g_Open.push_back({uGamer, SaveGame::CloneMainData(uGamer), false});
}

WriteGroup::~WriteGroup()
{
    g_pGroups = m_pOuter;
    // Counts down without passing below zero in an unsigned index: with three entries it visits 2,
    // 1 and 0. The innermost entry is met first.
    for (size_t i = g_Open.size(); i-- > 0;)
    {
        if (g_Open[i].uGamer != m_uGamer)
            continue;
        // Copied before the erase, which would leave a reference into the vector pointing at
        // another entry or past the end.
        GroupState state = g_Open[i];
        g_Open.erase(g_Open.begin() + static_cast<std::ptrdiff_t>(i));
        if (state.pClone)
        {
            // The tree takes its own clone, so the reference held by the entry is released below
            // whether or not it was stored.
            if (!m_bAbandoned && state.bChanged)
                SaveData::SetMainData(m_uGamer, state.pClone);
            state.pClone->Release();
        }
        break;
    }
}

bool IsValidKey(const char* pszKey)
{
    // A null key is tested as an empty one, since strlen must not be given null.
    const char* psz = pszKey ? pszKey : "";
    if (Datum::IsIdentifier(psz, static_cast<uint32_t>(std::strlen(psz))))
        return true;
    PlayerDataLog(XUnitContext::kWarning, "save data: \"%s\" is not a key the save can hold; refused", psz);
    return false;
}

// A missing list counts as 0, the same answer as an empty list.
uint32_t GetListCount(uint64_t uGamer, const char* pszList)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pList = pMain ? pMain->Find(pszList) : nullptr;
    return pList ? static_cast<uint32_t>(pList->GetCount()) : 0u;
}

Datum* CloneListEntry(uint64_t uGamer, uint32_t uIndex, const char* pszList)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pList = pMain ? pMain->Find(pszList) : nullptr;
    // A missing list gives null quietly, while an index past the end is reported first. With 4
    // entries, index 3 is the last one accepted.
    if (!pList || !QOR_CHECK(uIndex < static_cast<uint32_t>(pList->GetCount()), "uIndex < List->GetCount()"))
        return nullptr;
    return Datum::Clone(pList->GetChild(static_cast<int32_t>(uIndex)), true);
}

// Replaces the first entry at or after the index that has the given name. With entries "Grub",
// "Other", "Grub", index 1 and the name "Grub", the entry at 2 is replaced. When none matches,
// nothing is stored.
void SetListEntry(uint64_t uGamer, uint32_t uIndex, const Datum* pEntry, const char* pszList, const char* pszEntryName)
{
    Edit edit(uGamer);
    Datum* pList = edit.Get() ? edit.Get()->Find(pszList) : nullptr;
    if (!QOR_CHECK(pList != nullptr, "Child != 0") || !pEntry)
        return;
    for (int32_t i = static_cast<int32_t>(uIndex); i < pList->GetCount(); ++i)
    {
        if (std::strcmp(pList->GetChild(i)->GetName().GetText(), pszEntryName) != 0)
            continue;
        Datum* pClone = Datum::Clone(pEntry, true);
        if (!pClone)
            return;
        // The clone carries the name of its source, so it is renamed to stay findable by the name
        // test above.
        pClone->SetNameText(pszEntryName);
        pList->ReplaceChild(i, pClone);
        // The list keeps the entry it was given; only this function's own reference is dropped.
        pClone->Release();
        edit.Store();
        return;
    }
}

void SetListCount(uint64_t uGamer, uint32_t uCount, const char* pszList, const char* pszEntryName)
{
    Edit edit(uGamer);
    Datum* pList = edit.Get() ? edit.Get()->Find(pszList) : nullptr;
    if (!QOR_CHECK(pList != nullptr, "Child != 0"))
        return;
    // Shrinking removes from the end, so the entries that stay keep their indices: from 5 to 3,
    // index 4 goes first, then 3.
    while (pList->GetCount() > static_cast<int32_t>(uCount))
        pList->RemoveChild(pList->GetCount() - 1);
    // If an entry cannot be added, the function leaves before Store, so outside a group the tree
    // keeps the old list.
    while (pList->GetCount() < static_cast<int32_t>(uCount))
        if (!Datum::Add(pList, pszEntryName, "asdf"))
            return;
    edit.Store();
}

XString GetGrubTitle(const Datum* pEntry)
{
    XString text;
    Script::ToString(pEntry, "+GrubTitle", &text);
    return text;
}

// Changes only the datum passed in. An entry obtained from CloneListEntry must go back through
// SetListEntry before the new title is part of the main data.
void SetGrubTitle(Datum* pEntry, const char* pszTitle)
{
    Script::SetText(pEntry, "GrubTitle", pszTitle ? pszTitle : "");
}

XString GetTweakRef(const Datum* pEntry)
{
    XString text;
    Script::ToString(pEntry, "+TweakRef", &text);
    return text;
}

XString GetLoadoutName(const Datum* pEntry)
{
    XString text;
    Script::ToString(pEntry, "+Name", &text);
    return text;
}

void SetLoadoutName(Datum* pEntry, const char* pszName)
{
    if (!pEntry)
        return;
    // An entry without a "Name" gets one, unlike SetGrubTitle, which only sets.
    if (pEntry->Find("Name"))
        Script::SetText(pEntry, "Name", pszName ? pszName : "");
    else
        Datum::Add(pEntry, "Name", pszName ? pszName : "");
}

// The list, the range and the number are checked in turn, each with a report. The result is then
// 0, which is also a valid stored value, so only the report tells the two apart.
uint32_t GetLoadoutGrubIndex(const Datum* pEntry, uint32_t uIndex)
{
    const Datum* pList = pEntry ? pEntry->Find("GrubList") : nullptr;
    uint32_t uValue = 0;
    if (QOR_CHECK(pList != nullptr, "GrubList") && QOR_CHECK(uIndex < static_cast<uint32_t>(pList->GetCount()), "XSUCCEEDED(Result)"))
        QOR_CHECK(XSUCCEEDED(Script::ToUnsignedValue(pList->GetChild(static_cast<int32_t>(uIndex)), &uValue)),
                  "XSUCCEEDED(Result)");
    return uValue;
}

void SetLoadoutGrubIndex(Datum* pEntry, uint32_t uIndex, uint32_t uValue)
{
    Datum* pList = ChildOrNew(pEntry, "GrubList");
    if (!pList)
        return;
    // Fills up with zeros until the index exists. For an empty list and index 2 it adds three
    // entries, and the value then goes into the third.
    while (pList->GetCount() <= static_cast<int32_t>(uIndex))
        if (!Script::AddNumber(pList, "Grub", 0))
            return;
    // A number token, as the initial data holds it: a text token would
    // read back the same but make the stored text differ.
    Script::Token value;
    if (XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Unsigned, "%u", uValue)))
        pList->GetChild(static_cast<int32_t>(uIndex))->SetValue(value);
}

uint32_t GetCurrentLoadout(uint64_t uGamer) { return GetUnsigned(uGamer, "CurrentLoadout"); }
void SetCurrentLoadout(uint64_t uGamer, uint32_t uValue) { SetUnsigned(uGamer, "CurrentLoadout", uValue); }
// The key comes from the caller and is not tested with IsValidKey; it has to be one that the main
// data already holds.
XString GetAppearance(uint64_t uGamer, const char* pszKey) { return GetText(uGamer, pszKey); }
void SetAppearance(uint64_t uGamer, const char* pszKey, const char* pszValue) { SetText(uGamer, pszKey, pszValue); }
uint32_t GetMicMode(uint64_t uGamer) { return GetUnsigned(uGamer, "MicMode"); }
void SetMicMode(uint64_t uGamer, uint32_t uValue) { SetUnsigned(uGamer, "MicMode", uValue); }
// 1.0 is the answer when there is no main data to read, whereas GetVolume below falls back to 0.0.
float GetMouseSensitivity(uint64_t uGamer) { return GetFloat(uGamer, "MouseSensitivity", 1.0f); }
void SetMouseSensitivity(uint64_t uGamer, float fValue) { SetFloat(uGamer, "MouseSensitivity", fValue); }
uint32_t GetCreditsSpent(uint64_t uGamer) { return GetUnsigned(uGamer, "CreditsSpent"); }
void SetCreditsSpent(uint64_t uGamer, uint32_t uValue) { SetUnsigned(uGamer, "CreditsSpent", uValue); }
uint32_t GetCreditsEarned(uint64_t uGamer) { return GetUnsigned(uGamer, "CreditsEarned"); }
void SetCreditsEarned(uint64_t uGamer, uint32_t uValue) { SetUnsigned(uGamer, "CreditsEarned", uValue); }
float GetVolume(uint64_t uGamer, const char* pszKey) { return GetFloat(uGamer, pszKey, 0.0f); }
void SetVolume(uint64_t uGamer, const char* pszKey, float fValue) { SetFloat(uGamer, pszKey, fValue); }

uint32_t GetNumReconfigControls(uint64_t uGamer)
{
    uint32_t uValue = 0;
    // Asked with "?" because the key is absent until the first set; the result is then 0.
    if (const Datum* pMain = Live(uGamer))
        Script::ToNumber(pMain, "?NumReconfigControls", &uValue);
    return uValue;
}

void SetNumReconfigControls(uint64_t uGamer, uint32_t uValue)
{
    Edit edit(uGamer);
    // PutNumber covers both the first set, which adds the key, and the case of no clone, where it
    // returns false and nothing is stored.
    if (PutNumber(edit.Get(), "NumReconfigControls", uValue))
        edit.Store();
}

XString GetClassUnlockOrder(uint64_t uGamer)
{
    XString text;
    if (const Datum* pMain = Live(uGamer))
        Script::ToString(pMain, "?ClassUnlockOrder", &text);
    return text;
}

void SetClassUnlockOrder(uint64_t uGamer, const char* pszOrder)
{
    Edit edit(uGamer);
    Datum* pMain = edit.Get();
    if (!pMain)
        return;
    // The key is not among the required ones, so the first set has to add it; later sets overwrite
    // it in place.
    const bool bStored = pMain->Find("ClassUnlockOrder")
                             ? XSUCCEEDED(Script::SetText(pMain, "ClassUnlockOrder", pszOrder ? pszOrder : ""))
                             : Datum::Add(pMain, "ClassUnlockOrder", pszOrder ? pszOrder : "") != nullptr;
    if (bStored)
        edit.Store();
}

XString GetSystemSpec(uint64_t uGamer, const char* pszName)
{
    XString text;
    const Datum* pMain = Live(uGamer);
    const Datum* pSpecs = pMain ? pMain->Find("SystemSpecs") : nullptr;
    // The name is checked before it is joined to "?" and used as a lookup key. A missing node or a
    // refused name leaves the text empty.
    if (pSpecs && IsValidKey(pszName))
        Script::ToString(pSpecs, (std::string("?") + pszName).c_str(), &text);
    return text;
}

void SetSystemSpec(uint64_t uGamer, const char* pszName, const char* pszValue)
{
    if (!IsValidKey(pszName))
        return;
    Edit edit(uGamer);
    Datum* pSpecs = ChildOrNew(edit.Get(), "SystemSpecs");
    if (!pSpecs)
        return;
    // A machine whose value changed is stored with its new value, so the
    // sign-in reports it once, not at every sign-in after.
    const char* pszNew = pszValue ? pszValue : "";
    XString old;
    if (pSpecs->Find(pszName))
    {
        // An equal value returns before Store. ChildOrNew may have added an empty "SystemSpecs" to
        // a clone, but with an entry found it was there before, so nothing is lost.
        if (XSUCCEEDED(Script::ToString(pSpecs, (std::string("?") + pszName).c_str(), &old)) && old == pszNew)
            return;
        pSpecs->RemoveChild(pszName);
    }
    if (!Datum::Add(pSpecs, pszName, pszNew))
        return;
    edit.Store();
}

bool IsAchievementUnlocked(uint64_t uGamer, const char* pszName)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pList = pMain ? pMain->Find("Achievements") : nullptr;
    // Being in the list is what counts; the value stored beside the name is not looked at.
    return pList && IsValidKey(pszName) && pList->Find(pszName) != nullptr;
}

void UnlockAchievement(uint64_t uGamer, const char* pszName)
{
    if (!IsValidKey(pszName))
        return;
    Edit edit(uGamer);
    Datum* pList = ChildOrNew(edit.Get(), "Achievements");
    if (!pList)
        return;
    // Unlocking a second time adds no duplicate. The store still runs, with the list as it was.
    if (!pList->Find(pszName) && !Datum::Add(pList, pszName, "Unlocked"))
        return;
    edit.Store();
}

Datum* GetBinder(uint64_t uGamer)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pBinder = pMain ? pMain->Find("Binder") : nullptr;
    // An empty "Binder" is treated like a missing one. The caller owns the returned clone and must
    // release it.
    return pBinder && pBinder->GetCount() > 0 ? Datum::Clone(pBinder, true) : nullptr;
}

void SetBinder(uint64_t uGamer, const Datum* pBinder)
{
    Edit edit(uGamer);
    Datum* pMain = edit.Get();
    if (!pMain || !pBinder)
        return;
    Datum* pClone = Datum::Clone(pBinder, true);
    if (!pClone)
        return;
    // The source may have another name, and both GetBinder and the IndexOf below look for
    // "Binder".
    pClone->SetNameText("Binder");
    const int32_t nIndex = pMain->IndexOf("Binder");
    const bool bStored = nIndex >= 0 ? pMain->ReplaceChild(nIndex, pClone) : pMain->AddChild(pClone);
    pClone->Release();
    if (bStored)
        edit.Store();
}

uint32_t GetRivalsMet(uint64_t uGamer)
{
    return GetListCount(uGamer, "RivalsMetList");
}

void AddRivalMet(uint64_t uGamer, uint64_t uRival)
{
    // The 64-bit code is kept as two 32-bit numbers: 0x0000000500000007 is stored as low 7 and
    // high 5.
    const uint32_t uLow = static_cast<uint32_t>(uRival), uHigh = static_cast<uint32_t>(uRival >> 32);
    Edit edit(uGamer);
    Datum* pList = edit.Get() ? edit.Get()->Find("RivalsMetList") : nullptr;
    // A missing list is reported, but a full one is not: with kMaxRivalsMet entries present, a
    // further rival is ignored quietly.
    if (!QOR_CHECK(pList != nullptr, "RivalsMetList") || pList->GetCount() >= static_cast<int32_t>(kMaxRivalsMet))
        return;
    for (int32_t i = 0; i < pList->GetCount(); ++i)
    {
        uint32_t uL = 0, uH = 0;
        // Both halves must match for a rival to count as known. Two codes may share the low half
        // and still be different gamers.
        if (XSUCCEEDED(Script::ToNumber(pList->GetChild(i), "?low", &uL)) &&
            XSUCCEEDED(Script::ToNumber(pList->GetChild(i), "?high", &uH)) && uL == uLow && uH == uHigh)
            return;
    }
    Datum* pRival = Datum::Add(pList, "Rival", "");
    if (!pRival || !Script::AddNumber(pRival, "low", uLow) || !Script::AddNumber(pRival, "high", uHigh))
        return;
    edit.Store();
}

HRESULT SetFortCount(uint64_t uGamer, const char* pszFort, uint32_t uValue)
{
    if (!IsValidKey(pszFort))
        return E_FAIL;
    Edit edit(uGamer);
    Datum* pList = edit.Get() ? edit.Get()->Find("FortsUsedList") : nullptr;
    // The list must already exist, but the fort need not: PutNumber adds it on first use.
    if (!QOR_CHECK(pList != nullptr, "FortsUsedList") || !PutNumber(pList, pszFort, uValue))
        return E_FAIL;
    edit.Store();
    return S_OK;
}

HRESULT GetFortCount(uint64_t uGamer, const char* pszFort, uint32_t* puValue)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pList = pMain ? pMain->Find("FortsUsedList") : nullptr;
    // These failures return before puValue is written, unlike GetCounter and GetProgressLock,
    // which zero it first. The caller should set it beforehand.
    if (!pList || !IsValidKey(pszFort) || !pList->Find(pszFort))
        return E_FAIL;
    return Script::ToUnsignedValue(pList->Find(pszFort), puValue);
}

void SetCampaignCompletion(uint64_t uGamer, const char* pszCampaign, uint32_t uTimeMs)
{
    Edit edit(uGamer);
    Datum* pList = edit.Get() ? edit.Get()->Find("CampaignList") : nullptr;
    if (!QOR_CHECK(pList != nullptr, "CampaignList"))
        return;
    // Campaign names are stored as values under "Name", not as keys, so they need not be
    // identifiers and have to be searched one by one.
    for (int32_t i = 0; i < pList->GetCount(); ++i)
    {
        XString name;
        if (XSUCCEEDED(Script::ToString(pList->GetChild(i), "?Name", &name)) &&
            std::strcmp(name, pszCampaign ? pszCampaign : "") == 0)
        {
            // The new time replaces the stored one whether it is shorter or longer.
            if (PutNumber(pList->GetChild(i), "CompleteTimeMilliS", uTimeMs))
                edit.Store();
            return;
        }
    }
    Datum* pEntry = Datum::Add(pList, "Campaign", "");
    if (pEntry && Datum::Add(pEntry, "Name", pszCampaign ? pszCampaign : "") &&
        Script::AddNumber(pEntry, "CompleteTimeMilliS", uTimeMs))
        edit.Store();
}

uint32_t FindCampaignEntry(uint64_t uGamer, const char* pszCampaign)
{
    const Datum* pMain = Live(uGamer);
    const Datum* pList = pMain ? pMain->Find("CampaignList") : nullptr;
    for (int32_t i = 0; pList && i < pList->GetCount(); ++i)
    {
        XString name;
        uint32_t uTime = 0;
        // An entry without a readable time is passed over. A result of 0 therefore means no entry,
        // no time or a stored time of 0.
        if (XSUCCEEDED(Script::ToString(pList->GetChild(i), "?Name", &name)) &&
            std::strcmp(name, pszCampaign ? pszCampaign : "") == 0 &&
            XSUCCEEDED(Script::ToNumber(pList->GetChild(i), "?CompleteTimeMilliS", &uTime)))
            return uTime;
    }
    return 0;
}

HRESULT GetProgressLock(uint64_t uGamer, const char* pszLock, uint32_t* puState)
{
    *puState = 0;
    const Datum* pMain = Live(uGamer);
    const Datum* pLocks = pMain ? pMain->Find("ProgressLocks") : nullptr;
    if (!QOR_CHECK(pLocks != nullptr, "ProgressLocks not found in save main data"))
        return E_FAIL;
    if (!IsValidKey(pszLock))
        return E_FAIL;
    const Datum* pEntry = pLocks->Find(pszLock);
    // A lock that was never set is a success with state 0, whereas GetCounter answers E_FAIL for a
    // counter never set.
    return pEntry ? Script::ToUnsignedValue(pEntry, puState) : S_OK;
}

HRESULT SetProgressLock(uint64_t uGamer, const char* pszLock, uint32_t uState)
{
    if (!IsValidKey(pszLock))
        return E_FAIL;
    Edit edit(uGamer);
    Datum* pLocks = edit.Get() ? edit.Get()->Find("ProgressLocks") : nullptr;
    if (!QOR_CHECK(pLocks != nullptr, "ProgressLocks not found in save main data") || !PutNumber(pLocks, pszLock, uState))
        return E_FAIL;
    edit.Store();
    return S_OK;
}

HRESULT GetCounter(uint64_t uGamer, const char* pszName, uint32_t* puValue)
{
    *puValue = 0;
    const Datum* pMain = Live(uGamer);
    // Counters lie directly in the main data beside the fixed keys, so a counter must not share a
    // name with one of those: SetCounter("MicMode", 3) would change the microphone mode.
    if (!pMain || !IsValidKey(pszName) || !pMain->Find(pszName))
        return E_FAIL;
    return Script::ToUnsignedValue(pMain->Find(pszName), puValue);
}

HRESULT SetCounter(uint64_t uGamer, const char* pszName, uint32_t uValue)
{
    if (!IsValidKey(pszName))
        return E_FAIL;
    Edit edit(uGamer);
    if (!PutNumber(edit.Get(), pszName, uValue))
        return E_FAIL;
    edit.Store();
    return S_OK;
}

bool IsIntroCompleted(uint64_t uGamer)
{
    return GetUnsigned(uGamer, "IntroCompleted") != 0;
}

void SetIntroCompleted(uint64_t uGamer)
{
    SetUnsigned(uGamer, "IntroCompleted", 1);
}
// Built on the first call and kept for the rest of the run, so the reference stays good. Keys that
// appear on first set, such as "Binder" or "Achievements", are left out because their readers
// accept their absence.
const std::vector<const char*>& GetRequiredKeys()
{
    static const std::vector<const char*> c_Keys = {
        "GrubList",          "LoadoutList",          "CurrentLoadout",     "VictoryDanceAnimGID",
        "HealthBarGID",      "GravestoneGID",        "TrinketAttachmentGID", "MouthAttachmentGID",
        "EyesAttachmentGID", "HeadAttachmentGID",    "SpeechBankGID",      "FortGID",
        "SchemeList",        "MicMode",              "MouseSensitivity",   "CreditsSpent",
        "CreditsEarned",     "NarrationVolume",      "MusicVolume",        "SoundVolume",
        "RivalsMetList",     "FortsUsedList",        "CampaignList",       "ProgressLocks",
        "IntroCompleted"};
    return c_Keys;
}

std::vector<std::string> FindMissingKeys(const Datum* pMain)
{
    std::vector<std::string> missing;
    // With a null main data every key is reported as missing.
    for (const char* pszKey : GetRequiredKeys())
        if (!pMain || !pMain->Find(pszKey))
            missing.emplace_back(pszKey);
    return missing;
}
} // namespace SaveGameHelper
