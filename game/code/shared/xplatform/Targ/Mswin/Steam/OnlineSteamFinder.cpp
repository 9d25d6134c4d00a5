// The online service's matchmaking: a discover request becomes lobby-list
// requests with the filters of "finder_operations", the lists become the
// finder's pages, and the request is repeated at every answer while matches
// are known (the client answers no sooner than a second after the last).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyBlob.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
// Pairs an operator's text in the configuration with the comparison number the lobby list's
// numerical filter takes. The numbers don't follow the order of the operators: "<=" is -2 and "!="
// is 3.
struct Operator
{
    const char* pszText;
    int32_t nComparison;
};
const Operator c_aOperators[] = {{"<", -1}, {"<=", -2}, {"==", 0}, {"!=", 3}, {">=", 2}, {">", 1}};

// Compares name hashes, because a request's form and fields are known here by code and not by
// text. The first child that matches wins, and a null parent gives null, so lookups can be
// chained.
const Script::Datum* ChildByHash(const Script::Datum* pParent, uint32_t uHash)
{
    if (pParent)
        for (int32_t i = 0; i < pParent->GetCount(); ++i)
        {
            const Script::Datum* pChild = pParent->GetChild(i);
            if (pChild && HashName(pChild->GetName().GetText()) == uHash)
                return pChild;
        }
    return nullptr;
}
} // namespace

// Rebuilds the local rivals from the request's gamers before either branch starts, so nobody of an
// earlier request stays in the list. An entry that is no data page is reported and skipped, and
// the others still count.
void OnlineSteam::Despatch_FinderOpenReq(const Handle<DataPageImpl>& page)
{
    m_LocalRivals.clear();
    HandleVector<ObjectImpl> gamers;
    Check(page->GetVector("GamerList", gamers));
    for (uint32_t i = 0; i < gamers.GetTailSize(); ++i)
    {
        const ObjectImpl* pObject = gamers[i].Get();
        if (!QOR_CHECK(pObject && pObject->IsKindOf(kClassId_DataPage), "Object->IsKindOf(kClassId_DataPage)"))
            continue;
        const auto& gamer = *static_cast<const DataPageImpl*>(pObject);
        Handle<DataPageImpl> rival = CreatePage("ConfabRival");
        if (!QOR_CHECK(rival, "DataForm != 0"))
            continue;
        rival->MustSetUint64("RivalCode", gamer.MustGetUint64("GamerCode"));
        rival->MustSetString("RivalName", gamer.MustGetString("GamerName"));
        m_LocalRivals.push_back(rival);
    }
    // A form code of 0 never selects the announce branch; such a page is taken as a discover
    // request.
    if (GetFormCode(kForm_FinderAnnounceReq) && page->IsOfForm(GetFormCode(kForm_FinderAnnounceReq)))
        StartAnnounce(page);
    else
        StartDiscover(page);
}

void OnlineSteam::StartDiscover(const Handle<DataPageImpl>& page)
{
    // The page is kept because RequestMatchList reads its filters again at each repetition, long
    // after this dispatch has returned. Forgetting the known lobbies makes the new search insert
    // each match afresh instead of updating it.
    m_FinderRequest = page;
    RequestMatchList();
    m_KnownLobbies.clear();
    m_AwaitingFirstList = true;
    m_Discovering = true;
}

void OnlineSteam::RequestMatchList()
{
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    if (!pMatchmaking || !m_FinderRequest)
        return;
    const DataPageImpl& request = *m_FinderRequest;
    uint32_t uMin = 0, uMax = 0;
    // The base form has no slot range: the filters then let every size in.
    if (request.GetUint32("MinSlots", uMin) == kResult_Success &&
        request.GetUint32("MaxSlots", uMax) == kResult_Success)
    {
        // The two filters together form a closed range: with MinSlots 2 and MaxSlots 4, a lobby
        // whose "_NumSlots" is 2, 3 or 4 passes. The last arguments are the numbers of ">=" and
        // "<=" in c_aOperators.
        pMatchmaking->AddRequestLobbyListNumericalFilter("_NumSlots", static_cast<int32_t>(uMin), 2);
        pMatchmaking->AddRequestLobbyListNumericalFilter("_NumSlots", static_cast<int32_t>(uMax), -2);
    }
    pMatchmaking->AddRequestLobbyListNumericalFilter("_Version", static_cast<int32_t>(GetProtocolVersion()), 0);
    pMatchmaking->AddRequestLobbyListDistanceFilter(3);
    const Script::Datum* pList = GetConfig() ? GetConfig()->Find("finder_operations") : nullptr;
    const Script::Datum* pHead = pList ? ChildByHash(pList, request.GetFormCode()) : nullptr;
    if (QOR_CHECK(pList, "List != 0") && pHead && request.GetForm())
    {
        const DataFormImpl& form = *request.GetForm();
        for (uint32_t i = 0; i < form.GetDescCount(); ++i)
        {
            const Handle<DataDescImpl> desc = form.GetDesc(i);
            const char* pszName = desc ? desc->GetNameText() : "";
            // The slot fields already have their filters above, and the mode and the gamers are
            // not filtered on. Any other field of the form needs an item under
            // "finder_operations".
            if (!desc || !std::strcmp(pszName, "MinSlots") || !std::strcmp(pszName, "MaxSlots") ||
                !std::strcmp(pszName, "Mode") || !std::strcmp(pszName, "GamerList"))
                continue;
            const Script::Datum* pItem = ChildByHash(pHead, desc->GetCode());
            if (!QOR_CHECK(pItem, "Item != 0"))
                continue;
            const char* pszOperator = pItem->GetValue().GetText();
            const Operator* pOperator = nullptr;
            for (const Operator& op : c_aOperators)
                if (pszOperator && strcasecmp(pszOperator, op.pszText) == 0)
                    pOperator = &op;
            // An unknown operator is reported and compares for equality.
            QOR_CHECK(pOperator, "false");
            uint32_t uValue = 0;
            Check(request.GetUint32ByHash(desc->GetCode(), uValue));
            // All bits set means any value will do, so the field adds no filter.
            if (uValue == 0xFFFFFFFFu)
                continue;
            char aKey[16];
            // The lobby data key is the field's code in eight hex digits: code 0x1A2B gives
            // "0x00001A2B". Its ten characters and the terminator fit the 16 bytes.
            std::snprintf(aKey, sizeof(aKey), "0x%.8X", desc->GetCode());
            pMatchmaking->AddRequestLobbyListNumericalFilter(aKey, static_cast<int32_t>(uValue),
                                                             pOperator ? pOperator->nComparison : 0);
        }
    }
    // Steam applies the filters to the next list request only, so they must all be added before
    // this call and added again for each repetition. The answer arrives in OnLobbyMatchList.
    pMatchmaking->RequestLobbyList();
}

void OnlineSteam::PostMatch(const char* pszForm, Steam::CSteamID lobby, bool bWithData)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataForm != 0"))
        return;
    page->MustSetUint64("ConfabCode", lobby.ConvertToUint64());
    if (bWithData)
    {
        page->MustSetPage("TargetMatchData", CreatePage("TargetMatchData"));
        // The host's blob is outside input: only a well-formed one gives
        // the match its data.
        Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
        const char* pszBlob = pMatchmaking ? pMatchmaking->GetLobbyData(lobby, "_Blob") : "";
        if (pszBlob && *pszBlob)
        {
            if (Handle<DataPageImpl> applet = DecodeLobbyBlob(GetDict().Get(), pszBlob))
                page->MustSetPage("AppletMatchData", applet);
        }
    }
    Post(page);
}

// Compares the list with the lobbies already reported and posts just the differences: insert for a
// new open one, update for a known open one, remove for one that is full or gone.
void OnlineSteam::OnLobbyMatchList(Steam::LobbyMatchList_t* pCallback)
{
    CheckThread();
    // A list that was still under way when the search was ended is dropped here.
    if (!m_Discovering)
        return;
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    std::vector<uint64_t> answer;
    for (uint32_t i = 0; pMatchmaking && i < pCallback->m_LobbiesMatching; ++i)
    {
        const Steam::CSteamID lobby = pMatchmaking->GetLobbyByIndex(static_cast<int32_t>(i));
        if (!lobby.IsValid())
            continue;
        answer.push_back(lobby.ConvertToUint64());
        // A lobby that doesn't give "_OpenPubSlots" counts as open.
        int32_t nOpenPub = 1;
        const int32_t nCount = pMatchmaking->GetLobbyDataCount(lobby);
        for (int32_t k = 0; k < nCount; ++k)
        {
            char aKey[256] = {}, aValue[256] = {};
            if (pMatchmaking->GetLobbyDataByIndex(lobby, k, aKey, sizeof(aKey), aValue, sizeof(aValue)) &&
                std::strcmp(aKey, "_OpenPubSlots") == 0)
                nOpenPub = ReadCount(aValue);
        }
        const auto known = std::find(m_KnownLobbies.begin(), m_KnownLobbies.end(), lobby.ConvertToUint64());
        if (known == m_KnownLobbies.end())
        {
            if (nOpenPub > 0)
            {
                PostMatch("FinderInsertMatch", lobby, true);
                m_KnownLobbies.push_back(lobby.ConvertToUint64());
            }
        }
        else if (nOpenPub > 0)
            PostMatch("FinderUpdateMatch", lobby, true);
        else
        {
            // Forgetting the full lobby lets it come back as an insert once a slot opens again.
            PostMatch("FinderRemoveMatch", lobby, false);
            m_KnownLobbies.erase(known);
        }
    }
    // Runs backwards so that an erase moves only entries already visited. With A, B and C known
    // and only B listed, C goes first and then A.
    for (size_t i = m_KnownLobbies.size(); i-- > 0;)
        if (std::find(answer.begin(), answer.end(), m_KnownLobbies[i]) == answer.end())
        {
            PostMatch("FinderRemoveMatch", Steam::CSteamID(m_KnownLobbies[i]), false);
            m_KnownLobbies.erase(m_KnownLobbies.begin() + static_cast<std::ptrdiff_t>(i));
        }
    if (m_AwaitingFirstList)
    {
        // Only the first list acknowledges the request, after its matches have been posted.
        m_AwaitingFirstList = false;
        Acknowledge("FinderOpenAck", kResult_Running);
    }
    if (!m_KnownLobbies.empty())
        RequestMatchList();
}

void OnlineSteam::Despatch_FinderKillReq(const DataPageImpl&)
{
    // Clearing m_Discovering is what ends the repetition. The known lobbies are dropped without
    // remove pages.
    m_AwaitingFirstList = false;
    m_Discovering = false;
    m_KnownLobbies.clear();
    Acknowledge("FinderKillAck", kResult_Success);
}
} // namespace XPlatform
