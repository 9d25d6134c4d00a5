/*
 * Drives a service from opening to its end as a state machine advanced by Pump, and settles the
 * tickets handed out for requests. The state word tells where the method stands, while a
 * member-function pointer picks the work of the next pump. Requests leave through the matron;
 * Despatch brings acknowledgements back by settling the one ticker, which the steps then poll.
 * Failing is split in two: Fail records the code and marks the state, and a later step turns that
 * mark into a kill.
 */
#include "xplatform/Impl/MethodImpl.h"

#include <algorithm>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
[[maybe_unused]] const int32_t s_MethodRealm = RegisterRealm("XPlatform::Method");
[[maybe_unused]] const int32_t s_GopherRealm = RegisterRealm("XPlatform::Gopher");

// Success is in the set as well: these three codes cannot stand as a failure, so Fail refuses them
// and Update_Opening1 replaces them.
bool IsUnfinished(Result uResult)
{
    return uResult == kResult_Success || uResult == kResult_Running || uResult == kResult_Pending;
}
} // namespace

// ---------------------------------------------------------------- tickets

GopherImpl::GopherImpl(uint32_t uId, uint32_t uNow) : m_Id(uId), m_Deadline(DeadlineAfter(uNow, kLifeMs))
{
}

void GopherImpl::Complete(Result uResult, const HandleVector<ObjectImpl>& answers)
{
    QOR_CHECK(m_Result == kResult_Pending && uResult != kResult_Pending,
              "(m_Result == kResult_Pending) && (Result != kResult_Pending)");
    m_Result = uResult;
    m_Deadline = kTime_None;
    m_Answers = answers;
}

Result GopherImpl::GetResult()
{
    Expire(QorGetMilliseconds());
    return m_Result;
}

bool GopherImpl::Expire(uint32_t uNow)
{
    // Only a pending ticket can expire, so a stored answer is kept however late it is read. A
    // ticket made at 5000 ms and still pending turns expired when this runs at 70000 ms.
    if (m_Result == kResult_Pending && HasPassed(uNow, m_Deadline))
    {
        m_Result = kResult_Expired;
        m_Deadline = kTime_None;
    }
    return m_Result != kResult_Pending;
}

// ---------------------------------------------------------------- methods

MethodImpl::MethodImpl(MatronImpl* pMatron, const Cycle* pCycle)
    : m_KillStep(&MethodImpl::Update_Killing1), m_pMatron(pMatron), m_pCycle(pCycle), m_pStep(&MethodImpl::Update_Born)
{
}

MethodImpl::~MethodImpl()
{
    QOR_CHECK(m_Methods.empty(), "m_Methods.GetHead() == m_Methods.GetTail()");
}

Result MethodImpl::GetResult() const
{
    if (TestState(kState_Done))
        return m_Result;
    // A failing or killing method reads as pending too, so its failure code shows only once it has
    // ended.
    if ((m_State & kState_Low) == kState_Running)
        return kResult_Running;
    return kResult_Pending;
}

void MethodImpl::Open()
{
    // Sends nothing itself; Update_Born, the first step, sees this state when pumped and builds
    // the request.
    SetState(kState_Opening);
}

bool MethodImpl::Fail(Result uResult)
{
    if (!QOR_CHECK(!IsUnfinished(uResult),
                   "(Retval != kResult_Success) && (Retval != kResult_Running) && (Retval != kResult_Pending)"))
        return Fail();
    if (TestState(kState_Ending))
        return false;
    // Codes compare as unsigned numbers: the higher severity wins.
    m_Result = std::max(m_Result, uResult);
    // The step pointer is left alone: the common opening and running steps find the failing bit
    // when next pumped and call Kill.
    SetState(kState_Failing);
    return true;
}

bool MethodImpl::Fail()
{
    if (TestState(kState_Ending))
        return false;
    SetState(kState_Failing);
    return true;
}

void MethodImpl::Kill()
{
    if (!TestState(kState_Kill | kState_Done))
        OnKill();
    if ((m_State & kState_Low) == kState_Closed)
    {
        SetState(kState_Ended);
        m_pStep = &MethodImpl::Update_Idle;
        return;
    }
    if (TestState(kState_Kill | kState_Done))
        return;
    // Has no effect on a method that has already failed, so the recorded code survives. SetState
    // then swaps the failing bit for the killing one (0x021 becomes 0x041).
    Fail();
    SetState(kState_Killing);
    m_pStep = m_KillStep;
}

bool MethodImpl::FailEx(Result uResult)
{
    if (!Fail(uResult))
        return false;
    Kill();
    return true;
}

void MethodImpl::Expect(uint32_t uCode)
{
    QOR_CHECK(uCode != 0, "(Code != 0)");
    QOR_CHECK(m_TickerExpect == 0, "(m_TickerExpect == 0)");
    m_TickerExpect = uCode;
    m_TickerDeadline = DeadlineAfter(QorGetMilliseconds(), kTickerMs);
    m_TickerResult = kResult_Pending;
}

void MethodImpl::Acknowledge(Result uResult)
{
    QOR_CHECK(m_TickerExpect != 0, "m_TickerExpect != 0");
    m_TickerExpect = 0;
    m_TickerDeadline = kTime_None;
    m_TickerResult = uResult;
}

bool MethodImpl::PollTicker()
{
    if (!HasPassed(QorGetMilliseconds(), m_TickerDeadline))
        return true;
    // Clearing the deadline below makes the timeout return false only once; afterwards
    // m_TickerResult alone carries the expiry.
    m_TickerResult = kResult_Expired;
    m_TickerExpect = 0;
    m_TickerDeadline = kTime_None;
    return false;
}

void MethodImpl::AddChild(MethodImpl* pChild)
{
    if (QOR_CHECK(pChild != nullptr, "Child != 0"))
        m_Methods.emplace_back(pChild);
}

Handle<DataPageImpl> MethodImpl::CreatePage(const char* pszName) const
{
    return m_pMatron ? m_pMatron->GetDataDict()->CreatePage(pszName) : Handle<DataPageImpl>();
}

Handle<GopherImpl> MethodImpl::Send(Handle<DataPageImpl>& page)
{
    if (!QOR_CHECK(page && m_pMatron, "DataPage != 0"))
        return {};
    const uint32_t uNow = QorGetMilliseconds();
    Handle<GopherImpl> gopher(new GopherImpl(m_pMatron->NextGopherId(), uNow));
    // The id has to be written before Push, which empties the caller's handle.
    page->MustSetUint32("Gophid", gopher->GetId());
    // Without a switch nothing can answer: the ticket fails at once rather
    // than wait for its expiry.
    if (!m_pMatron->Push(page))
    {
        gopher->Complete(kResult_Failure, {});
        return gopher;
    }
    m_pMatron->ListGopher(gopher);
    return gopher;
}

void MethodImpl::Push(Handle<DataPageImpl>& page)
{
    if (m_pMatron)
        m_pMatron->Push(page);
}

void MethodImpl::PostDialog(const DataPageImpl& page)
{
    Handle<DataPageImpl> dialog;
    if (page.GetPage("Dialog", dialog) == kResult_Success && dialog && m_pMatron)
        m_pMatron->PostToApplet(dialog);
}

// ---------------------------------------------------------------- pumping

bool MethodImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    return DespatchCycle(page) || DespatchChildren(page);
}

bool MethodImpl::DespatchChildren(const Handle<DataPageImpl>& page)
{
    // A child may add children or end while it handles the page: index the
    // list afresh each time and hold the child.
    for (size_t i = 0; i < m_Methods.size(); ++i)
    {
        const Handle<MethodImpl> child = m_Methods[i];
        if (child->Despatch(page))
            return true;
    }
    return false;
}

bool MethodImpl::DespatchCycle(const Handle<DataPageImpl>& page)
{
    const uint32_t uCode = page->GetFormCode();
    // Forms the cycle lacks have code 0, so a page with code 0 would otherwise match an unset
    // m_StopRstCode and stop the method.
    if (uCode == 0)
        return false;
    // An acknowledgement counts only while its own exchange is awaited. Acknowledge clears
    // m_TickerExpect, so a duplicate, or one that comes after the expiry, is not taken here.
    const bool bOpenAck = uCode == m_OpenAckCode && m_TickerExpect != 0 && m_TickerExpect == m_OpenExpectCode;
    const bool bKillAck = uCode == m_KillAckCode && m_TickerExpect != 0 && m_TickerExpect == m_KillReqCode;
    if (bOpenAck || bKillAck)
    {
        Acknowledge(page->MustGetUint32("Result"));
        PostDialog(*page);
        return true;
    }
    if (uCode == m_StopRstCode)
    {
        // The target has stopped the service: the kill that follows sends
        // no kill request and waits for nothing.
        m_Stopped = true;
        const Result uResult = page->MustGetUint32("Result");
        if (uResult == kResult_Success)
            Fail();
        else
            Fail(uResult);
        // When the stop arrives after the kill request, settling the ticker spares Update_Killing2
        // the wait for an acknowledgement.
        if (m_TickerExpect != 0)
            Acknowledge(uResult);
        PostDialog(*page);
        return true;
    }
    return false;
}

void MethodImpl::Pump()
{
    if (m_pStep)
        (this->*m_pStep)();
    PumpChildren();
}

void MethodImpl::PumpChildren()
{
    for (size_t i = 0; i < m_Methods.size();)
    {
        const Handle<MethodImpl> child = m_Methods[i];
        // Fail rather than Kill lets the child begin the kill from its own step. A child never
        // opened, with kill forms and the default kill step, starts killing on this pump, passes
        // Update_Killing1 on the second, and ends and leaves the list on the third.
        if (TestState(kState_Kill) && !child->TestState(kState_Ending))
            child->Fail();
        child->Pump();
        // After an erase the index stays, because the next child has moved into this slot; the
        // local handle keeps the erased child alive until the pass ends.
        if (child->IsEnded())
            m_Methods.erase(m_Methods.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// ---------------------------------------------------------------- the cycle

void MethodImpl::Update_Born()
{
    if (TestState(kState_Failed))
    {
        Kill();
        return;
    }
    // A method that is not opened, or has no cycle or matron, waits in this step until it is
    // failed or killed.
    if ((m_State & kState_Low) != kState_Opening || !m_pCycle || !m_pMatron)
        return;
    if (!Connect())
    {
        FailEx(kResult_Failure);
        return;
    }
    const Handle<DataDictImpl>& dict = m_pMatron->GetDataDict();
    auto code = [&](const char* pszName) { return pszName ? dict->GetRequiredCode(pszName) : 0u; };
    m_OpenAckCode = code(m_pCycle->pszOpenAck);
    m_KillAckCode = code(m_pCycle->pszKillAck);
    m_StopRstCode = code(m_pCycle->pszStopRst);
    m_KillReqCode = code(m_pCycle->pszKillReq);
    m_OpenExpectCode = code(m_pCycle->pszOpenExpect ? m_pCycle->pszOpenExpect : m_pCycle->pszOpenReq);
    CacheForms();
    Handle<DataPageImpl> page = CreateOpenRequest();
    if (!QOR_CHECK(page, "DataPage != 0"))
    {
        FailEx(kResult_Failure);
        return;
    }
    FillOpenRequest(*page);
    Expect(m_OpenExpectCode);
    Push(page);
    SetState(kState_OpenSent);
    m_pStep = &MethodImpl::Update_Opening1;
}

void MethodImpl::Update_Opening1()
{
    if (TestState(kState_Failed))
    {
        Kill();
        return;
    }
    if (!PollTicker())
    {
        FailEx(kResult_Expired);
        return;
    }
    if (m_TickerResult == kResult_Pending)
        return;
    if (m_TickerResult == kResult_Running)
    {
        SetState(kState_Running);
        m_pStep = &MethodImpl::Update_Open;
        return;
    }
    // Only running opens: a success or a pending answer fails as well.
    FailEx(IsUnfinished(m_TickerResult) ? kResult_Failure : m_TickerResult);
}

void MethodImpl::Update_Open()
{
    if (TestState(kState_Failed))
    {
        Kill();
        return;
    }
    UpdateRunning();
}

void MethodImpl::Update_Killing1()
{
    // PumpChildren fails the children while this method carries the killing bit, so the list
    // empties over later pumps and this step can go on.
    if (!m_Methods.empty())
        return;
    // A service without kill forms, or one the target has stopped, ends
    // once its children have.
    if (!m_pCycle || !m_pCycle->pszKillReq || m_Stopped)
    {
        OnEnded();
        SetState(kState_Ended);
        m_pStep = &MethodImpl::Update_Idle;
        return;
    }
    // An expiry only settles the ticker here: the method is killing already.
    PollTicker();
    // A kill during the opening waits for the open's answer, since the target may still report the
    // service as running.
    if (m_TickerResult == kResult_Pending)
        return;
    // The ticker still holds the open's result. Success may just be its initial value, from before
    // any request; on that, a failure or an expiry no kill request is sent, and Update_Killing2
    // ends the method on the next pump.
    if (m_TickerResult == kResult_Running)
    {
        Handle<DataPageImpl> page = CreatePage(m_pCycle->pszKillReq);
        if (QOR_CHECK(page, "DataPage != 0"))
        {
            FillKillRequest(*page);
            Expect(page->GetFormCode());
            Push(page);
        }
    }
    m_pStep = &MethodImpl::Update_Killing2;
}

void MethodImpl::Update_Killing2()
{
    PollTicker();
    // Any settled result ends the method, even an expiry, so a target that never answers cannot
    // hold the kill open.
    if (m_TickerResult == kResult_Pending)
        return;
    OnEnded();
    SetState(kState_Ended);
    m_pStep = &MethodImpl::Update_Idle;
}
} // namespace XPlatform
