/*
 * Holds the save data of the gamers as one datum tree (root, version, gamer list, then a node per
 * gamer with clip data, main data and slots) and turns a gamer's part into main file text and
 * back. A map keyed by gamer code points into that tree and remembers the digest and text of the
 * last save or load, from which changes are detected. Loading parses the text, upgrades it step by
 * step to the current version and only then replaces the live data. SaveGame sits on top: it
 * registers the upgrade steps after Initialise, which empties that table, and fills new gamers
 * from an initial save.
 */
#include "grubs/PlayerData/SaveData.h"

#include <map>
#include <strings.h>
#include <vector>

#include "grubs/PlayerData/PlayerDataUnit.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace SaveData
{
namespace
{
// The node pointer is good only while the node hangs in the tree, so the map entry and the node
// have to be removed together.
struct GamerInfo
{
    Datum* pGamer = nullptr; // the "Gamer" node, owned by "GamerList"
    std::string digest;      // empty: new; "not": marked changed
    std::string text;        // the main file as last saved or loaded
};

struct UpgradeEntry
{
    std::string source;
    std::string target;
    UpgradeFunction pfn = nullptr;
};

Datum* g_pRoot = nullptr;
Datum* g_pVersion = nullptr;
std::string g_Version;
std::map<uint64_t, GamerInfo> g_Tree;
std::vector<UpgradeEntry> g_Upgrades;
bool g_bDatums = false;

// Stands in the digest field for data to be treated as changed; IsMainDataChanged tests for it by
// name.
constexpr const char* kNotSaved = "not";

// Ignores case and treats null as an empty string, so version names may differ in case.
bool Same(const char* a, const char* b)
{
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}

GamerInfo* Find(uint64_t uGamer)
{
    auto it = g_Tree.find(uGamer);
    return it == g_Tree.end() ? nullptr : &it->second;
}

Datum* GamerList()
{
    return g_pVersion ? g_pVersion->Find("GamerList") : nullptr;
}

// Puts a clone of the datum, renamed, in place of the gamer's child of
// that name.
void ReplaceChild(uint64_t uGamer, const char* pszName, const Datum* pData)
{
    GamerInfo* pInfo = Find(uGamer);
    if (!pInfo || !pData)
        return;
    Datum* pClone = Datum::Clone(pData, true);
    if (!pClone)
        return;
    // Renamed before it goes in, so that later lookups by pszName find it whatever the source
    // datum was called.
    pClone->SetNameText(pszName);
    const int32_t nIndex = pInfo->pGamer->IndexOf(pszName);
    if (nIndex >= 0)
        pInfo->pGamer->ReplaceChild(nIndex, pClone);
    else
        pInfo->pGamer->AddChild(pClone);
    // Gives up the reference that came with the clone; from here the gamer's node keeps it alive.
    pClone->Release();
}

// The main file form of the gamer, built for writing: its last two
// children are the gamer's live nodes.
Datum* BuildMainFile(const GamerInfo& info)
{
    Datum* pFile = new Datum;
    if (!pFile)
        return nullptr;
    pFile->AddRef();
    pFile->SetNameText("MainFile");
    // Written as the first child, this tells ReadMainFile which upgrade step a stored file has to
    // start from.
    Datum* pVersion = Datum::Add(pFile, "VersionName", g_Version.c_str());
    Datum* pMain = info.pGamer->Find("MainData");
    Datum* pSlots = info.pGamer->Find("SlotList");
    if (!pVersion || !pMain || !pSlots)
    {
        pFile->Release();
        return nullptr;
    }
    // These nodes are shared with the gamer, not cloned, so changing the returned file would
    // change the live data. The caller releases the file once it is formatted.
    pFile->AddChild(pMain);
    pFile->AddChild(pSlots);
    return pFile;
}
} // namespace

void Initialise()
{
    // Initialise may be called repeatedly; the flag pairs a single Datum::Init with the
    // Datum::Term in Shutdown.
    if (!g_bDatums)
    {
        Datum::Init();
        g_bDatums = true;
    }
    if (g_pRoot)
        g_pRoot->Release();
    g_pRoot = nullptr;
    g_pVersion = nullptr;
    // The entries point into the tree just released, so they must go with it. Gamers and upgrades
    // have to be added again after each Initialise.
    g_Tree.clear();
    g_Upgrades.clear();
    g_Version = kVersion;
    g_pRoot = new Datum;
    if (!g_pRoot)
        return;
    g_pRoot->AddRef();
    g_pRoot->SetNameText("Root");
    g_pVersion = Datum::Add(g_pRoot, "VersionName", g_Version.c_str());
    if (g_pVersion)
    {
        Datum::Add(g_pVersion, "GameData", "");
        Datum::Add(g_pVersion, "GamerList", "");
    }
}

void Shutdown()
{
    g_Version.clear();
    g_Tree.clear();
    g_Upgrades.clear();
    if (g_pRoot)
        g_pRoot->Release();
    g_pRoot = nullptr;
    g_pVersion = nullptr;
    // Comes after the tree's release, so that the datums are let go while their system is still
    // up.
    if (g_bDatums)
        Datum::Term();
    g_bDatums = false;
}

bool IsInitialised()
{
    return g_pRoot != nullptr;
}

// Accepts a step only if it leads to another version, does not start at the current one and has a
// source not yet registered. Upgrade relies on this: from any version there is at most one way on,
// and the chain ends at the current version. A refused step is reported and dropped.
void RegisterUpgrade(const char* pszSource, const char* pszTarget, UpgradeFunction pfnUpgrade)
{
    if (!QOR_CHECK(!Same(pszSource, pszTarget), "QorStricmp(SourceVersion, TargetVersion) != 0") ||
        !QOR_CHECK(!Same(pszSource, g_Version.c_str()), "QorStricmp(SourceVersion, g_Version) != 0"))
        return;
    for (const UpgradeEntry& entry : g_Upgrades)
        if (!QOR_CHECK(!Same(entry.source.c_str(), pszSource), "QorStricmp(Iter->m_SourceVersion, SourceVersion) != 0"))
            return;
    g_Upgrades.push_back({pszSource ? pszSource : "", pszTarget ? pszTarget : "", pfnUpgrade});
}

HRESULT Upgrade(const char* pszVersion, uint32_t uKind, Datum* pDatum)
{
    if (Same(pszVersion, g_Version.c_str()))
        return 0;
    // Each source occurs once, so the path is a chain; it can be no longer
    // than the table, which also stops a cycle the table should never hold.
    std::vector<const UpgradeEntry*> path;
    std::string current = pszVersion ? pszVersion : "";
    // With the steps noodle, platinum, micmode and mercury registered, "platinum" gives a path of
    // two and ends at "mercury". With three entries a cycle would stop the loop at a path of four,
    // which the test below refuses.
    for (bool bFound = true; bFound && path.size() <= g_Upgrades.size();)
    {
        bFound = false;
        for (const UpgradeEntry& entry : g_Upgrades)
            if (Same(entry.source.c_str(), current.c_str()))
            {
                path.push_back(&entry);
                current = entry.target;
                bFound = true;
                break;
            }
    }
    // The whole path is checked before any step runs, so an unknown version or a chain that ends
    // elsewhere fails with the datum untouched.
    if (path.empty() || path.size() > g_Upgrades.size() || !Same(current.c_str(), g_Version.c_str()))
        return E_FAIL;
    HRESULT hr = 0;
    for (const UpgradeEntry* pEntry : path)
    {
        hr = pEntry->pfn ? pEntry->pfn(uKind, pDatum) : E_FAIL;
        // The steps before the failing one have already altered the datum, so callers should pass
        // a copy they can throw away.
        if (hr < 0)
            return hr;
    }
    return hr;
}

void AddGamer(uint64_t uGamer)
{
    Datum* pList = GamerList();
    if (!pList || !QOR_CHECK(Find(uGamer) == nullptr, "Gamer already in SaveData tree"))
        return;
    Datum* pGamer = Datum::Add(pList, "Gamer", "");
    if (!pGamer)
        return;
    // The three children are made at once because the getters and BuildMainFile look them up by
    // name; without MainData or SlotList no main file can be written.
    Datum::Add(pGamer, "ClipData", "");
    Datum::Add(pGamer, "MainData", "");
    Datum::Add(pGamer, "SlotList", "");
    // The digest starts empty, so a new gamer counts as changed until it is marked saved.
    g_Tree[uGamer].pGamer = pGamer;
}

void RemoveGamer(uint64_t uGamer)
{
    GamerInfo* pInfo = Find(uGamer);
    if (!pInfo)
        return;
    if (Datum* pList = GamerList())
        pList->RemoveChild(pInfo->pGamer);
    // The entry's node pointer is of no use once the node has left the list, so it goes straight
    // after.
    g_Tree.erase(uGamer);
}

bool HasGamer(uint64_t uGamer)
{
    return Find(uGamer) != nullptr;
}

uint32_t GetGamerCount()
{
    const Datum* pList = GamerList();
    return pList ? static_cast<uint32_t>(pList->GetCount()) : 0u;
}

Datum* GetMainData(uint64_t uGamer)
{
    GamerInfo* pInfo = Find(uGamer);
    return pInfo ? pInfo->pGamer->Find("MainData") : nullptr;
}

Datum* GetSlotList(uint64_t uGamer)
{
    GamerInfo* pInfo = Find(uGamer);
    return pInfo ? pInfo->pGamer->Find("SlotList") : nullptr;
}

// Stores a clone, so the caller keeps its datum. A pointer taken earlier from GetMainData refers
// to the replaced node and has to be fetched again.
void SetMainData(uint64_t uGamer, const Datum* pData)
{
    ReplaceChild(uGamer, "MainData", pData);
}

void SetClipData(uint64_t uGamer, const Datum* pData)
{
    ReplaceChild(uGamer, "ClipData", pData);
}

int32_t AddSlot(uint64_t uGamer, const char* pszText)
{
    Datum* pSlots = GetSlotList(uGamer);
    if (!pSlots || !Datum::Add(pSlots, "Slot", pszText ? pszText : ""))
        return -1;
    // The new slot is the last child, so its index is the count less one; -1 means that nothing
    // was added.
    return pSlots->GetCount() - 1;
}

void SetSlot(uint64_t uGamer, int32_t nIndex, const Datum* pSlot)
{
    Datum* pSlots = GetSlotList(uGamer);
    if (!pSlots || !pSlot ||
        !QOR_CHECK(nIndex >= 0 && nIndex < pSlots->GetCount(), "(Pos >= m_Head) && (Pos < m_Tail)"))
        return;
    Datum* pClone = Datum::Clone(pSlot, true);
    if (!pClone)
        return;
    pClone->SetNameText("Slot");
    pSlots->ReplaceChild(nIndex, pClone);
    pClone->Release();
}

// Produces the text but does not record it as saved; that is left to MarkSaved, so a failed store
// does not hide unsaved changes.
HRESULT WriteMainFile(uint64_t uGamer, std::string& text)
{
    GamerInfo* pInfo = Find(uGamer);
    if (!pInfo)
        return E_FAIL;
    Datum* pFile = BuildMainFile(*pInfo);
    if (!pFile)
        return E_FAIL;
    text.clear();
    // The formatter refuses a tree whose names are not identifiers, so a
    // file that would not read back is never produced.
    const HRESULT hr = Datum::Format(pFile, text);
    pFile->Release();
    return hr;
}

HRESULT ReadMainFile(uint64_t uGamer, const char* pText, uint32_t uLength)
{
    GamerInfo* pInfo = Find(uGamer);
    if (!pInfo || !pText)
        return E_FAIL;
    Datum* pFile = Datum::LoadText(pText, uLength, "SaveData");
    if (!pFile)
        return E_FAIL;
    // Starts as a failure, so a wrong root name or a missing child skips the copying below and
    // leaves the gamer as it was.
    HRESULT hr = E_FAIL;
    const Datum* pVersion = pFile->Find("VersionName");
    Datum* pMain = pFile->Find("MainData");
    Datum* pSlots = pFile->Find("SlotList");
    const char* pszVersion = pVersion ? pVersion->GetValue().GetText() : "";
    if (Same(pFile->GetName().GetText(), "MainFile") && pVersion && pMain && pSlots)
    {
        // Everything is upgraded in the parsed copy first: the gamer's data
        // changes only when the whole file is good.
        hr = Upgrade(pszVersion, kKind_MainData, pMain);
        // The slots go through the same steps as the main data under their own kind, and the first
        // failure ends the loop and rejects the file.
        for (int32_t i = 0; hr >= 0 && i < pSlots->GetCount(); ++i)
            hr = Upgrade(pszVersion, kKind_Slot, pSlots->GetChild(i));
    }
    if (hr >= 0)
    {
        SetMainData(uGamer, pMain);
        if (Datum* pList = GetSlotList(uGamer))
        {
            // The loaded slots replace the old ones instead of joining them.
            while (pList->GetCount() > 0)
                pList->RemoveChild(pList->GetCount() - 1);
            for (int32_t i = 0; i < pSlots->GetCount(); ++i)
            {
                const Datum* pSlot = pSlots->GetChild(i);
                // AddSlot makes room and yields the index, then SetSlot puts the full clone there.
                // A failed AddSlot gives -1, which SetSlot refuses.
                SetSlot(uGamer, AddSlot(uGamer, pSlot->GetValue().GetText()), pSlot);
            }
        }
        std::string text;
        // The text is written anew from the live data rather than taken from the input, because an
        // upgraded file differs from what was read. Later comparisons are then made in the current
        // form.
        WriteMainFile(uGamer, text);
        MarkSaved(uGamer, DigestMainData(uGamer), text);
        hr = 0;
    }
    // Released last, since the version text, main data and slots used above all belong to the
    // parsed file.
    pFile->Release();
    return hr;
}

// Covers the main data alone; a change to the slots does not alter the digest.
std::string DigestMainData(uint64_t uGamer)
{
    const Datum* pMain = GetMainData(uGamer);
    return pMain ? Datum::HexDigest(pMain) : std::string();
}

// With bKeep the present main data becomes the reference for later comparisons, otherwise the
// gamer is marked changed. The stored text is left alone either way.
void UpdateMainDigest(uint64_t uGamer, bool bKeep)
{
    GamerInfo* pInfo = Find(uGamer);
    if (pInfo)
        pInfo->digest = bKeep ? DigestMainData(uGamer) : std::string(kNotSaved);
}

void MarkSaved(uint64_t uGamer, const std::string& digest, const std::string& text)
{
    if (GamerInfo* pInfo = Find(uGamer))
    {
        pInfo->digest = digest;
        pInfo->text = text;
    }
}

bool IsMainDataChanged(uint64_t uGamer, const std::string* pText)
{
    const GamerInfo* pInfo = Find(uGamer);
    if (!pInfo)
        return false;
    if (pInfo->digest.empty() || pInfo->digest == kNotSaved || pInfo->digest != DigestMainData(uGamer))
        return true;
    // The digest matched, so what can still differ is the rest of the file, such as an added slot.
    // Without pText such a change goes unnoticed here.
    return pText && *pText != pInfo->text;
}

std::string GetStoredDigest(uint64_t uGamer)
{
    const GamerInfo* pInfo = Find(uGamer);
    return pInfo ? pInfo->digest : std::string();
}
} // namespace SaveData

namespace SaveGame
{
namespace
{
// Every upgrade acts on the main data only.
void EmptyBinder(Datum* pMain)
{
    if (Datum* pBinder = pMain ? pMain->Find("Binder") : nullptr)
        while (pBinder->GetCount() > 0)
            pBinder->RemoveChild(pBinder->GetCount() - 1);
}

HRESULT NoodleToPlatinum(uint32_t uKind, Datum* pDatum)
{
    if (uKind == SaveData::kKind_MainData)
        EmptyBinder(pDatum);
    // Slots pass through unchanged, yet must report success, as a failure would reject the whole
    // file.
    return 0;
}

HRESULT PlatinumToMicMode(uint32_t uKind, Datum* pDatum)
{
    if (uKind == SaveData::kKind_MainData && pDatum)
        Datum::Add(pDatum, "MicMode", "0");
    return 0;
}

HRESULT MicModeToMercury(uint32_t uKind, Datum* pDatum)
{
    if (uKind == SaveData::kKind_MainData)
        EmptyBinder(pDatum);
    return 0;
}
} // namespace

void StartUp()
{
    SaveData::Initialise();
    // The targets and sources link up into one chain: a "noodle" file runs all three steps, a
    // "micmode" file only the last.
    SaveData::RegisterUpgrade("noodle", "platinum", &NoodleToPlatinum);
    SaveData::RegisterUpgrade("platinum", "micmode", &PlatinumToMicMode);
    SaveData::RegisterUpgrade("micmode", "mercury", &MicModeToMercury);
}

void ShutDown()
{
    SaveData::Shutdown();
}

bool InitialiseGamer(uint64_t uGamer)
{
    // Loaded before the gamer is added, so a missing initial save leaves no empty gamer behind.
    Datum* pInit = Datum::Load(kInitSavePath);
    if (!QOR_CHECK(pInit != nullptr, "InitSave != 0"))
        return false;
    SaveData::AddGamer(uGamer);
    if (const Datum* pClip = pInit->Find("ClipData"))
        SaveData::SetClipData(uGamer, pClip);
    if (const Datum* pMain = pInit->Find("MainData"))
        SaveData::SetMainData(uGamer, pMain);
    pInit->Release();
    // The slot list stays empty and nothing is marked saved, so a newly added gamer still counts
    // as changed.
    return true;
}

// The caller owns the clone and must release it. Edits to it reach the gamer only through
// SetMainData.
Datum* CloneMainData(uint64_t uGamer)
{
    const Datum* pMain = SaveData::GetMainData(uGamer);
    if (!QOR_CHECK(pMain != nullptr, "UserData"))
        return nullptr;
    return Datum::Clone(pMain, true);
}
} // namespace SaveGame
