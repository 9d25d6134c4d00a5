/*
 * Runs one search for online matches and keeps the list of what the target has found. Setup links
 * the finder to a portal, CreateOpenRequest completes the caller's page and gives it away, and
 * Despatch then applies the target's notices to m_Matches. An applied notice moves m_ChangeCount,
 * so a watcher can compare one number instead of the list. CacheForms has to run before notices
 * are recognised, because Despatch compares form codes that are zero until then.
 */
#include "xplatform/Impl/FinderImpl.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_FinderRealm = RegisterRealm("XPlatform::Finder");

// The open request is the caller's page, whatever its form: the finder
// awaits "FinderOpenAck" for it.
const MethodImpl::Cycle c_FinderCycle = {nullptr,       "FinderOpenAck", "FinderKillReq", "FinderKillAck",
                                         "FinderStopRst", "FinderOpenAck"};
} // namespace

FinderImpl::FinderImpl() : MethodImpl(nullptr, &c_FinderCycle) {}

void FinderImpl::Setup(const std::vector<Handle<GamerImpl>>& gamers, const Handle<DataPageImpl>& request,
                       PortalImpl* pPortal)
{
    m_SearchGamers = gamers;
    m_Request = request;
    if (!QOR_CHECK(pPortal != nullptr && request, "Portal != 0"))
        return;
    m_pPortal = pPortal;
    m_pBridge = pPortal->GetBridge();
    SetMatron(pPortal->GetMatron());
    pPortal->AddChild(this);
}

bool FinderImpl::IsAutoConfab() const
{
    // The bridge is null until Setup has succeeded, and a missing matron or switch also gives
    // false.
    const MatronImpl* pMatron = m_pBridge ? m_pBridge->GetMatron() : nullptr;
    return pMatron && pMatron->GetSwitch() && pMatron->GetSwitch()->GetAutoConfab();
}

void FinderImpl::CacheForms()
{
    const Handle<DataDictImpl>& dict = GetMatron()->GetDataDict();
    m_InsertMatchCode = dict->GetRequiredCode("FinderInsertMatch");
    m_UpdateMatchCode = dict->GetRequiredCode("FinderUpdateMatch");
    m_RemoveMatchCode = dict->GetRequiredCode("FinderRemoveMatch");
}

Handle<DataPageImpl> FinderImpl::CreateOpenRequest()
{
    // Empty when Setup got no request, or when an earlier call has already given it away.
    if (!m_Request)
        return {};
    HandleVector<ObjectImpl> list;
    for (const Handle<GamerImpl>& gamer : m_SearchGamers)
    {
        Handle<DataPageImpl> item = CreatePage("FinderGamerElem");
        // A null gamer or a page that cannot be created is reported and skipped, so "GamerList"
        // can be shorter than the list given to Setup.
        if (!QOR_CHECK(item && gamer, "DataPage != 0"))
            continue;
        item->MustSetUint64("GamerCode", gamer->GetGamerCode());
        item->MustSetText("GamerName", gamer->GetNameText());
        list.PushBack(Handle<ObjectImpl>(std::move(item)));
    }
    m_Request->MustSetVector("GamerList", list);
    // The request goes to the target once; the finder keeps no hold on it.
    return std::move(m_Request);
}

void FinderImpl::OnEnded()
{
    // Watchers of the list see the end of the search.
    ++m_ChangeCount;
}

MatchImpl* FinderImpl::FindMatch(uint64_t uConfabCode, size_t* pIndex) const
{
    // InsertMatch refuses a known code, so at most one entry fits. The pointer is borrowed from
    // the list's handle, and on a miss *pIndex stays as it was.
    for (size_t i = 0; i < m_Matches.size(); ++i)
        if (m_Matches[i]->GetConfabCode() == uConfabCode)
        {
            if (pIndex)
                *pIndex = i;
            return m_Matches[i].Get();
        }
    return nullptr;
}

void FinderImpl::InsertMatch(const DataPageImpl& page)
{
    const uint64_t uCode = page.MustGetUint64("ConfabCode");
    // A second insert for a known code changes neither the pages nor the counter; new data for a
    // known match comes through UpdateMatch.
    if (FindMatch(uCode))
        return;
    Handle<MatchImpl> match(new MatchImpl(uCode));
    match->SetTargetMatchData(page.MustGetPage("TargetMatchData"));
    match->SetAppletMatchData(page.MustGetPage("AppletMatchData"));
    m_Matches.push_back(match);
    ++m_ChangeCount;
}

void FinderImpl::UpdateMatch(const DataPageImpl& page)
{
    MatchImpl* pMatch = FindMatch(page.MustGetUint64("ConfabCode"));
    // An update for an unknown code is dropped, not turned into an insert.
    if (!pMatch)
        return;
    pMatch->SetTargetMatchData(page.MustGetPage("TargetMatchData"));
    pMatch->SetAppletMatchData(page.MustGetPage("AppletMatchData"));
    ++m_ChangeCount;
}

void FinderImpl::RemoveMatch(const DataPageImpl& page)
{
    size_t uIndex = 0;
    if (!FindMatch(page.MustGetUint64("ConfabCode"), &uIndex))
        return;
    // Erasing keeps the order of the rest: with codes 10, 20, 30, removing 20 finds index 1 and
    // leaves 10, 30.
    m_Matches.erase(m_Matches.begin() + static_cast<std::ptrdiff_t>(uIndex));
    ++m_ChangeCount;
}

bool FinderImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    const uint32_t uCode = page->GetFormCode();
    // The zero tests keep a page with form code 0 from passing as a notice while the cached codes
    // are still 0. A match notice counts as handled even when it changed nothing, so it does not
    // go on to the cycle or the children.
    if (uCode != 0 && uCode == m_InsertMatchCode)
        InsertMatch(*page);
    else if (uCode != 0 && uCode == m_UpdateMatchCode)
        UpdateMatch(*page);
    else if (uCode != 0 && uCode == m_RemoveMatchCode)
        RemoveMatch(*page);
    else
        return DespatchCycle(page) || DespatchChildren(page);
    return true;
}
} // namespace XPlatform
