#include "grubs/PlayerData/FeBowdleriser.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "xbase/XDebug.h"
#include "xbase/XtsVector.h"
#include "xplatform/XPlatformHandle.h"
#include "xplatform/XPlatformPlayers.h"
#include "xplatform/XPlatformServices.h"

namespace FeBowdleriser
{
namespace
{
// One stable under verification, then waiting for its restore. The names
// are the player's own, as they were when the request was sent.
struct Entry
{
    std::string m_Names[kNumNames];
    XPlatform::Gamer m_Gamer;
    uint64_t m_GamerCode = 0;
    // A cache stable is found again by its token (the cache's list may
    // move); any other stable by its address.
    UserStableData* m_pStable = nullptr;
    UserDataToken m_Token;
    bool m_bCached = false;
    uint32_t m_VerifyStringsNum = 0;
    // The slots whose names were replaced.
    uint32_t m_Replaced = 0;

    UserStableData* Stable() const { return m_bCached ? UserDataCache::PeekByToken(m_Token) : m_pStable; }
};

Entry g_NewEntry;
XPlatform::Gopher g_Gopher;
std::vector<Entry> g_Waiting;
// The bridge's handles are asked afresh each time: services are reopened
// after failures.
class BridgeServices : public Services
{
public:
    XPlatform::Docket CreatePage(const char* pszForm) override { return Platform::GetMatron().CreateDocket(pszForm); }
    XPlatform::Portal GetPortal() override { return Platform::GetPortal(); }
};

BridgeServices g_Bridge;
Services* g_pServices = nullptr;

const Entry* FindWaiting(uint64_t uGamerCode)
{
    for (const Entry& entry : g_Waiting)
        if (entry.m_GamerCode == uGamerCode)
            return &entry;
    return nullptr;
}

// The neutral name of a refused slot: its replacement text, or the key
// itself when the language tables have none.
std::string Replacement(uint32_t uSlot)
{
    char szKey[64];
    if (uSlot < kFirstLoadoutSlot)
        std::snprintf(szKey, sizeof(szKey), "Gui.Common.NaughtyGrubName%u", uSlot);
    else
        std::snprintf(szKey, sizeof(szKey), "Gui.Common.NaughtyLoadoutName%u", uSlot - kFirstLoadoutSlot);
    return Gui::LookupText(szKey);
}

void SetSlotName(UserStableData& stable, uint32_t uSlot, const char* pszName)
{
    if (uSlot < kFirstLoadoutSlot)
    {
        if (UserStableGrub* pGrub = stable.GetGrub(uSlot))
            pGrub->SetName(pszName);
        return;
    }
    // A loadout removed since the request has no name to change.
    const uint32_t uLoadout = uSlot - kFirstLoadoutSlot;
    if (uLoadout >= stable.GetNumLoadouts())
        return;
    UserStableLoadout loadout = *stable.GetLoadout(uLoadout);
    loadout.SetName(pszName);
    stable.SetLoadout(uLoadout, loadout);
}

void ReleaseNewEntry()
{
    g_NewEntry = Entry();
    g_Gopher.Reset();
}

bool IsPassed(const XPlatform::Object& answer)
{
    XPlatform::Docket page;
    page = answer;
    bool bPass = false;
    // An answer that is no page, or has no "Pass", refuses the name.
    return page.IsValid() && page.GetBool("Pass", bPass) && bPass;
}
} // namespace

void Verify(UserStableData& stable, const XPlatform::Gamer& gamer)
{
    if (!QOR_CHECK(!g_Gopher.IsValid(), "FeBowdleriser is busy. Come back later"))
        return;
    const uint64_t uCode = gamer.IsValid() ? gamer.GetCode() : 0;
    if (!QOR_CHECK(FindWaiting(uCode) == nullptr, "Bowdlerising the same stable twice"))
        return;
    Entry entry;
    entry.m_Gamer = gamer;
    entry.m_GamerCode = uCode;
    entry.m_pStable = &stable;
    entry.m_bCached = UserDataCache::FindTokenOf(&stable, entry.m_Token);
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        entry.m_Names[u] = static_cast<const char*>(stable.GetGrub(u)->GetName());
    const uint32_t uLoadouts = std::min<uint32_t>(stable.GetNumLoadouts(), kNumNames - kFirstLoadoutSlot);
    for (uint32_t l = 0; l < uLoadouts; ++l)
        entry.m_Names[kFirstLoadoutSlot + l] = static_cast<const char*>(stable.GetLoadout(l)->GetName());
    entry.m_VerifyStringsNum = kFirstLoadoutSlot + uLoadouts;

    Services& rServices = g_pServices ? *g_pServices : g_Bridge;
    XPlatform::Docket request = rServices.CreatePage("PortalTextVerify");
    if (!QOR_CHECK(request.IsValid(), "DataForm != 0"))
        return;
    XtsVector<XPlatform::Docket> texts;
    for (uint32_t u = 0; u < entry.m_VerifyStringsNum; ++u)
    {
        XPlatform::Docket text = rServices.CreatePage("TextVerify");
        if (!QOR_CHECK(text.IsValid(), "DataForm != 0"))
            return;
        text.SetString("Text", entry.m_Names[u].c_str());
        texts.PushBack(text);
    }
    request.SetDockets("TextList", texts);
    g_NewEntry = std::move(entry);
    g_Gopher = rServices.GetPortal().Send(request);
    // No portal: nothing is in flight, and the stable keeps its names.
    if (!g_Gopher.IsValid())
        ReleaseNewEntry();
}

XPlatform::Result Update()
{
    if (!g_Gopher.IsValid())
        return XPlatform::kResult_Failure;
    const XPlatform::Result uResult = g_Gopher.GetResult();
    if (uResult == XPlatform::kResult_Success)
    {
        const uint32_t uAnswers = g_Gopher.GetLength();
        QOR_CHECK(uAnswers == g_NewEntry.m_VerifyStringsNum, "g_Gopher.GetLength() == g_NewEntry.m_VerifyStringsNum");
        // Only the names sent can be judged: a longer answer list would
        // otherwise rename slots that were never asked about.
        const uint32_t uWalk = std::min(uAnswers, g_NewEntry.m_VerifyStringsNum);
        UserStableData* pStable = g_NewEntry.Stable();
        for (uint32_t u = 0; u < uWalk && pStable; ++u)
        {
            if (IsPassed(g_Gopher.GetAnswer(u)))
                continue;
            SetSlotName(*pStable, u, Replacement(u).c_str());
            g_NewEntry.m_Replaced |= 1u << u;
        }
        if (pStable)
            g_Waiting.push_back(g_NewEntry);
        ReleaseNewEntry();
        return XPlatform::kResult_Success;
    }
    if (uResult == XPlatform::kResult_Failure)
    {
        ReleaseNewEntry();
        return XPlatform::kResult_Failure;
    }
    return uResult;
}

void Restore(const XPlatform::Gamer& gamer)
{
    const uint64_t uCode = gamer.IsValid() ? gamer.GetCode() : 0;
    for (auto it = g_Waiting.begin(); it != g_Waiting.end(); ++it)
    {
        if (it->m_GamerCode != uCode)
            continue;
        // Only the replaced names go back: a name the player changed in
        // the online menus since then stays his latest.
        if (UserStableData* pStable = it->Stable())
            for (uint32_t u = 0; u < kNumNames; ++u)
                if (it->m_Replaced & (1u << u))
                    SetSlotName(*pStable, u, it->m_Names[u].c_str());
        g_Waiting.erase(it);
        return;
    }
}

void StartNameFilter(uint64_t uGamerCode)
{
    const XPlatform::Gamer gamer = SaveGameHelper::FindGamer(uGamerCode);
    if (!QOR_CHECK(gamer.IsValid(), "Gamer.IsValid()"))
        return;
    UserStableData stable;
    SaveGameHelper::ReadStable(uGamerCode, stable);
    const UserDataToken token = UserDataToken::FromGamer(gamer);
    if (UserDataCache::PeekByToken(token))
        UserDataCache::SetWorkingStable(token, stable);
    else
        UserDataCache::AddUser(stable, token);
    if (UserStableData* pCached = UserDataCache::PeekByToken(token))
        Verify(*pCached, gamer);
}

bool IsNameFilterDone()
{
    const XPlatform::Result uResult = Update();
    return uResult == XPlatform::kResult_Success || uResult == XPlatform::kResult_Failure;
}

const char* GetOwnName(uint64_t uGamerCode, uint32_t uSlot)
{
    const Entry* pEntry = FindWaiting(uGamerCode);
    if (!pEntry || uSlot >= kNumNames || !(pEntry->m_Replaced & (1u << uSlot)))
        return nullptr;
    return pEntry->m_Names[uSlot].c_str();
}

bool IsBusy()
{
    return g_Gopher.IsValid();
}

uint32_t GetNumWaiting()
{
    return uint32_t(g_Waiting.size());
}

void Clear()
{
    ReleaseNewEntry();
    g_Waiting.clear();
}

void SetServices(Services* pServices)
{
    g_pServices = pServices;
}
} // namespace FeBowdleriser
