/*
 * Moves a gamer's awards between outstanding, confirmed and failed. AddAward lists a new award and
 * wakes the send clock, Send packs the awards not confirmed into one page and keeps the ticket the
 * portal returns, and Poll writes the ticket's result back to the awards and sets the next send
 * time. The ticket doubles as the in-flight mark: while it is held Send does nothing, and Poll is
 * what drops it.
 */
#include "xplatform/Impl/AwarderImpl.h"

#include <algorithm>
#include <utility>

#include "script/ScriptUtils.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"

namespace XPlatform
{
AwarderImpl::AwarderImpl(PortalImpl* pPortal, uint64_t uGamerCode, const char* pszGamerName)
    : m_pPortal(pPortal), m_GamerCode(uGamerCode), m_GamerName(pszGamerName ? pszGamerName : "")
{
}

void AwarderImpl::AddAward(const char* pszName)
{
    const std::string name = pszName ? pszName : "";
    const uint32_t uHash = HashName(name.c_str());
    // Listed in any state, confirmed ones included: an award is granted once.
    if (std::any_of(m_Awards.rbegin(), m_Awards.rend(), [uHash](const Award& a) { return a.uHash == uHash; }))
        return;
    m_Awards.insert(m_Awards.begin(), Award{name, uHash, kAward_Outstanding});
    // Only a parked clock is moved. A retry delay that is already running is kept, so a new award
    // waits for the same moment as the failed ones.
    if (m_NextSend == kNever)
        m_NextSend = 0;
}

void AwarderImpl::ResendAll()
{
    for (Award& award : m_Awards)
        award.uState = kAward_Outstanding;
    m_NextSend = 0;
}

void AwarderImpl::Send()
{
    // The clock must be past the next send time: "never" is never passed.
    if (m_Ticket || !(QorGetMilliseconds() > m_NextSend) || !m_pPortal)
        return;
    Handle<DataPageImpl> page = m_pPortal->CreatePage("PortalGivePlayerAwards");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetUint64("GamerCode", m_GamerCode);
    HandleVector<ObjectImpl> list;
    for (Award& award : m_Awards)
    {
        if (award.uState == kAward_Confirmed)
            continue;
        Handle<DataPageImpl> item = m_pPortal->CreatePage("AwardDataItem");
        if (!QOR_CHECK(item, "DataPage != 0"))
            continue;
        item->MustSetText("AwardName", award.name.c_str());
        list.PushBack(Handle<ObjectImpl>(std::move(item)));
        // A failed award becomes outstanding again once packed. If the answer does not name it, it
        // stays so and still counts as open in Poll.
        award.uState = kAward_Outstanding;
    }
    if (list.GetTailSize() == 0)
        return;
    page->MustSetVector("AwardsList", list);
    m_Ticket = m_pPortal->Send(page);
}

void AwarderImpl::Poll()
{
    if (!m_Ticket || m_Ticket->GetResult() == kResult_Pending)
        return;
    // One result covers the whole request, so every award named in the answers gets the same
    // state.
    const uint32_t uState = m_Ticket->GetResult() == kResult_Success ? kAward_Confirmed : kAward_Failed;
    for (uint32_t i = 0; i < m_Ticket->GetLength(); ++i)
    {
        const Handle<ObjectImpl> answer = m_Ticket->GetAnswer(i);
        if (!answer || !answer->IsKindOf(kClassId_DataPage))
            continue;
        const XtsVector<char> name = static_cast<const DataPageImpl*>(answer.Get())->MustGetString("AwardName");
        const uint32_t uHash = HashName(name.Begin() ? name.Begin() : "");
        const auto it = std::find_if(m_Awards.begin(), m_Awards.end(), [uHash](const Award& a) { return a.uHash == uHash; });
        if (it != m_Awards.end())
            it->uState = uState;
    }
    // Failed awards go behind the others; the rest keep their order.
    std::stable_partition(m_Awards.begin(), m_Awards.end(), [](const Award& a) { return a.uState != kAward_Failed; });
    const bool bOpen =
        std::any_of(m_Awards.begin(), m_Awards.end(), [](const Award& a) { return a.uState != kAward_Confirmed; });
    uint32_t uDelay = 0;
    const MatronImpl* pMatron = m_pPortal ? m_pPortal->GetMatron() : nullptr;
    if (pMatron)
        Script::ToNumber(pMatron->GetConfig(), "?player_award_retry_delay", &uDelay);
    // With a delay of 5000 and the clock at 20000, an open award sets 25000; Send needs a later
    // time, so it goes out from 25001.
    m_NextSend = bOpen ? QorGetMilliseconds() + uDelay : kNever;
    m_Ticket.Reset();
}
} // namespace XPlatform
