/*
 * Carries pages between the methods and the target through two pipes, one for each direction. A
 * pipe is a growing ring of page pointers under a spin lock, and a page's single reference travels
 * through it from the pusher to the popper. The switch also holds the current target, handing out
 * counted handles to it under a mutex, and builds pages of its own: results, translation requests
 * and dialogs described in the configuration. Posting to the target also signals, while posting to
 * the methods only queues.
 */
#include "xplatform/Impl/SwitchImpl.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataSizeImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_SwitchRealm = RegisterRealm("XPlatform::Switch");
} // namespace

namespace
{
// The first child of the name, or null without a report.
const Script::Datum* ChildOrNull(const Script::Datum* pParent, const char* pszName)
{
    // IndexOf gives a negative index for a missing name, which makes optional configuration
    // entries cheap to probe.
    const int32_t nIndex = pParent->IndexOf(pszName);
    return nIndex >= 0 ? pParent->GetChild(nIndex) : nullptr;
}
} // namespace

Pipe::~Pipe()
{
    if (!m_pStart)
        return;
    // Pages nobody popped still own a reference each; empty slots are null.
    for (DataPageImpl** p = m_pStart; p != m_pEnd; ++p)
        if (*p)
            (*p)->Release();
    std::free(m_pStart);
}

void Pipe::Lock() const
{
    // Acquire here pairs with the release in Unlock, so the next holder sees all slot and pointer
    // changes of the previous one.
    while (m_Lock.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void Pipe::Unlock() const
{
    m_Lock.exchange(0, std::memory_order_release);
}

// Runs under the lock held by Push, when there is no ring yet or the tail slot is still occupied.
// Example: a full ring of 4 has head and tail at slot 2. Slots 0 and 1 stay, slots 2 and 3 move to
// 2 + kGrowth and 3 + kGrowth, and the head moves to 2 + kGrowth. The tail stays at 2 with kGrowth
// free slots ahead of it, so the oldest page is still popped first.
void Pipe::Grow()
{
    const size_t uOld = static_cast<size_t>(m_pEnd - m_pStart);
    const size_t uTail = static_cast<size_t>(m_Tail - m_pStart);
    const size_t uHead = static_cast<size_t>(m_Head - m_pStart);
    const size_t uNew = uOld + kGrowth;
    auto** pRing = static_cast<DataPageImpl**>(std::malloc(uNew * sizeof(DataPageImpl*)));
    QOR_CHECK(pRing != nullptr, "Ring != 0");
    if (!pRing)
        std::abort();
    // The slots from the tail to the old end move up by the growth; in a
    // full ring the head sits at the tail, so it moves with them.
    if (uOld)
    {
        std::memcpy(static_cast<void*>(pRing), m_pStart, uTail * sizeof(DataPageImpl*));
        std::memcpy(static_cast<void*>(pRing + uTail + kGrowth), m_pStart + uTail,
                    (uOld - uTail) * sizeof(DataPageImpl*));
        std::free(m_pStart);
    }
    // The gap has to be null, because a null slot is what marks a place as free for Push and as
    // empty for Pop.
    std::memset(static_cast<void*>(pRing + uTail), 0, kGrowth * sizeof(DataPageImpl*));
    m_pStart = pRing;
    m_pEnd = pRing + uNew;
    m_Tail = pRing + uTail;
    size_t uNewHead = uOld == 0 ? 0 : (uHead >= uTail ? uHead + kGrowth : uHead);
    if (uNewHead >= uNew)
        uNewHead -= uNew;
    m_Head = pRing + uNewHead;
    QOR_CHECK(*m_Tail == nullptr, "*Pipe->m_Tail == 0");
}

void Pipe::Push(Handle<DataPageImpl>& page)
{
    if (!page)
        return;
    // The page changes hands here, so the caller's handle must be the only one; it is empty after
    // the push.
    QOR_CHECK(page->GetRefs() == 1, "(*DataPage)->GetRefs() == 1");
    Lock();
    if (!m_pStart || *m_Tail)
        Grow();
    *m_Tail = page.Detach();
    if (++m_Tail == m_pEnd)
        m_Tail = m_pStart;
    Unlock();
}

bool Pipe::Pop(Handle<DataPageImpl>& page)
{
    // The old page is let go before the lock is taken, so its release never runs while the pipe is
    // held.
    page.Reset();
    Lock();
    if (!m_pStart || !*m_Head)
    {
        Unlock();
        return false;
    }
    DataPageImpl* p = *m_Head;
    *m_Head = nullptr;
    if (++m_Head == m_pEnd)
        m_Head = m_pStart;
    Unlock();
    // Take over the pipe's reference.
    page = p;
    p->Release();
    QOR_CHECK(page->GetRefs() == 1, "(*DataPage)->GetRefs() == 1");
    return true;
}

bool Pipe::IsEmpty() const
{
    Lock();
    // The head slot decides, not a comparison of head and tail, because the two also meet when the
    // ring is full. The answer may be out of date once the lock is released.
    const bool bEmpty = !m_pStart || !*m_Head;
    Unlock();
    return bEmpty;
}

uint32_t Pipe::GetCapacity() const
{
    Lock();
    const auto uCount = static_cast<uint32_t>(m_pEnd - m_pStart);
    Unlock();
    return uCount;
}

SwitchImpl::SwitchImpl(DataDictImpl* pDict, Script::Datum* pConfig) : m_pConfig(pConfig), m_Dict(pDict)
{
    // The switch keeps its own reference to the configuration, returned in the destructor.
    if (m_pConfig)
        m_pConfig->AddRef();
    m_Sizer = new DataSizeImpl(pDict);
    // Without a configuration the result is E_FAIL, so the check below reports it just like a
    // failed read of the setting.
    const HRESULT Qorres = m_pConfig ? Script::ToBool(m_pConfig, "auto_bridge", &m_AutoBridge) : E_FAIL;
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
}

SwitchImpl::~SwitchImpl()
{
    QOR_CHECK(m_Main.IsEmpty(), "m_Main.m_Head == m_Main.m_Tail");
    QOR_CHECK(m_Work.IsEmpty(), "m_Work.m_Head == m_Work.m_Tail");
    if (m_pConfig)
        m_pConfig->Release();
}

bool SwitchImpl::GetAutoPortal() const
{
    // The local handle keeps the target alive during the call even if another thread exchanges it.
    // Without a target the check reports and the answer is false; the getters below work alike,
    // the delay being 0.
    const Handle<TargetImpl> target = GetTarget();
    return QOR_CHECK(target, "m_Target != 0") && target->GetAutoPortal();
}

bool SwitchImpl::GetReturnToTitleOnLogout() const
{
    const Handle<TargetImpl> target = GetTarget();
    return QOR_CHECK(target, "m_Target != 0") && target->GetReturnToTitleOnLogout();
}

bool SwitchImpl::GetAutoConfab() const
{
    const Handle<TargetImpl> target = GetTarget();
    return QOR_CHECK(target, "m_Target != 0") && target->GetAutoConfab();
}

uint32_t SwitchImpl::GetAwardRetryDelay() const
{
    const Handle<TargetImpl> target = GetTarget();
    return QOR_CHECK(target, "m_Target != 0") ? target->GetAwardRetryDelay() : 0;
}

void SwitchImpl::Deliver(const Handle<DataPageImpl>& page)
{
    // The target lock is already free when Despatch runs, so the target may call back into
    // GetTarget. Without a target the page is not delivered.
    const Handle<TargetImpl> target = GetTarget();
    if (target)
        target->Despatch(page);
}

void SwitchImpl::PostToTarget(Handle<DataPageImpl>& page)
{
    // The page is queued before the signal, so whoever the signal wakes finds it in the pipe.
    m_Work.Push(page);
    Signal();
}

void SwitchImpl::PostToMethods(Handle<DataPageImpl>& page)
{
    m_Main.Push(page);
}

void SwitchImpl::SetTarget(TargetImpl* pTarget)
{
    std::lock_guard<std::mutex> lock(m_TargetLock);
    // This is for the first target; ExchangeTarget replaces one or, given an empty handle, takes
    // it out.
    QOR_CHECK(!m_Target && pTarget, "(m_Target == 0) && (Target != 0)");
    m_Target = pTarget;
}

Handle<TargetImpl> SwitchImpl::GetTarget() const
{
    std::lock_guard<std::mutex> lock(m_TargetLock);
    return m_Target;
}

Handle<TargetImpl> SwitchImpl::ExchangeTarget(Handle<TargetImpl> target)
{
    std::lock_guard<std::mutex> lock(m_TargetLock);
    // The previous target leaves as the return value, so its last reference is never dropped under
    // the lock.
    std::swap(m_Target, target);
    return target;
}

std::string SwitchImpl::GetTargetKey(const char* pszName)
{
    static const char* const s_apNames[] = {"RiZuz", "Steam", "Local"};
    // The comparison respects case: "Local" gives "__target_Local__", while "local" or null is
    // reported and gives an empty string.
    for (const char* pszKnown : s_apNames)
        if (pszName && std::strcmp(pszName, pszKnown) == 0)
            return std::string("__target_") + pszKnown + "__";
    QOR_CHECK(false, "false");
    return std::string();
}

Handle<DataPageImpl> SwitchImpl::CreatePage(const char* pszName) const
{
    return m_Dict ? m_Dict->CreatePage(pszName) : Handle<DataPageImpl>();
}

void SwitchImpl::AnswerMethods(const char* pszForm, Result uResult)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataForm != 0"))
        return;
    page->MustSetUint32("Result", uResult);
    m_Main.Push(page);
}

void SwitchImpl::AnswerTarget(const char* pszForm, Result uResult)
{
    Handle<DataPageImpl> page = CreatePage(pszForm);
    if (!QOR_CHECK(page, "DataForm != 0"))
        return;
    page->MustSetUint32("Result", uResult);
    PostToTarget(page);
}

Handle<DataPageImpl> SwitchImpl::CreateTranslationRequest()
{
    Handle<DataPageImpl> page = CreatePage("TranslationReq");
    if (!QOR_CHECK(page, "DataForm != 0"))
        return page;
    // The top bit is always set, so a code is never 0: a counter of 0 gives 0x80000001, and
    // 0xFFFFFFFF wraps round to 0x80000000.
    const uint32_t uCode = (m_TranslationCounter.load() + 1) | 0x80000000u;
    m_TranslationCounter.store(uCode);
    page->MustSetUint32("TranslationCode", uCode);
    return page;
}

Handle<DataPageImpl> SwitchImpl::CreateDialog(const char* pszName)
{
    if (!m_pConfig)
        return {};
    const Script::Datum* pEntry = nullptr;
    uint32_t uCursor = 0;
    // The configuration may hold several "dialogs" branches; the cursor carries the search on from
    // one to the next, and the first branch with the entry wins. An unknown name returns an empty
    // handle without a report.
    while (!pEntry)
    {
        const Script::Datum* pDialogs = m_pConfig->FindNext("dialogs", &uCursor);
        if (!pDialogs)
            return {};
        pEntry = ChildOrNull(pDialogs, pszName);
    }
    const Script::Datum* pPri = ChildOrNull(pEntry, "Pri");
    // The presence of "Pri" picks the form, whatever its value: an entry with "Pri" of 3 becomes a
    // "PriDialogReq" with priority 3, one without it a "DialogReq" with the default 1.
    Handle<DataPageImpl> page = CreatePage(pPri ? "PriDialogReq" : "DialogReq");
    if (!QOR_CHECK(page, "DataForm != 0"))
        return page;
    const uint32_t uCode = (m_DialogCounter.load() + 1) | 0x80000000u;
    m_DialogCounter.store(uCode);
    page->MustSetUint32("DialogCode", uCode);
    for (const char* pszField : {"TitleIdent", "BodyIdent", "Button1Ident", "Button2Ident", "Button3Ident"})
        if (const Script::Datum* pField = ChildOrNull(pEntry, pszField))
            page->MustSetText(pszField, pField->GetValue().GetText());
    const Script::Datum* pReplacements = ChildOrNull(pEntry, "Replacements");
    if (pReplacements && pReplacements->GetCount() > 0)
    {
        HandleVector<ObjectImpl> list;
        for (int32_t i = 0; i < pReplacements->GetCount(); ++i)
        {
            const Script::Datum* pChild = pReplacements->GetChild(i);
            Handle<DataPageImpl> replace = CreatePage("SearchReplace");
            if (!QOR_CHECK(replace, "DataForm != 0"))
                break;
            // The child's name is the text to look for and its value the text to put in its place.
            replace->MustSetText("Search", pChild->GetName().GetText());
            replace->MustSetText("Replace", pChild->GetValue().GetText());
            list.PushBack(Handle<ObjectImpl>(std::move(replace)));
        }
        page->MustSetVector("Replacements", list);
    }
    const Script::Datum* pHighlight = ChildOrNull(pEntry, "Highlight");
    page->MustSetText("Highlight", pHighlight ? pHighlight->GetValue().GetText() : "Default");
    uint32_t uPri = 1;
    if (pPri)
        uPri = static_cast<uint32_t>(std::strtoul(pPri->GetValue().GetText(), nullptr, 10));
    // A plain dialog's form may carry no priority.
    page->SetUint32("Pri", uPri);
    return page;
}

uint32_t SwitchImpl::RaiseLeaderboardReadFailed()
{
    Handle<DataPageImpl> page = CreateDialog("LeaderboardReadFailed");
    if (!page)
        return 0;
    // The code is read before the push, which empties the handle. As real codes have the top bit
    // set, the 0 above can only mean that no dialog was raised.
    const uint32_t uCode = page->MustGetUint32("DialogCode");
    m_Main.Push(page);
    return uCode;
}

void SwitchImpl::SetConfigDigest(const std::vector<uint8_t>& digest)
{
    std::lock_guard<std::mutex> lock(m_DigestLock);
    m_Digest = digest;
}

std::vector<uint8_t> SwitchImpl::GetConfigDigest() const
{
    // The digest is returned as a copy, so the caller can read it after the lock is released.
    std::lock_guard<std::mutex> lock(m_DigestLock);
    return m_Digest;
}
} // namespace XPlatform
