// Methods and request tickets: the game-side half of every platform
// service.
//
// A method runs on the main thread and talks to the platform target only
// through pages carried by the switch. Each service runs the same open and
// kill cycle with its own forms: the open request is sent and its
// acknowledgement awaited on the one ticker (60 s), the service then works
// while Running, and a kill first ends its children, then sends the kill
// request when the open had succeeded and waits for its acknowledgement.
// The first failure decides the method's result.
//
// A request ticket (GopherImpl) is what a caller holds while it waits for
// the answer to one request sent with Send.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class MatronImpl;

class GopherImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Gopher;
    // An unanswered request expires this long after it was sent.
    static constexpr uint32_t kLifeMs = 60000;

    // Pending, with its deadline 60 s after the clock's reading now.
    GopherImpl(uint32_t uId, uint32_t uNow);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Reports "(m_Result == kResult_Pending) && (Result != kResult_Pending)"
    // unless a pending ticket gets a final result; stores the result and
    // the answers all the same and clears the deadline.
    virtual void Complete(Result uResult, const HandleVector<ObjectImpl>& answers);

    uint32_t GetId() const { return m_Id; }
    // The result after the expiry test against the engine clock.
    Result GetResult();
    // The expiry test: a pending ticket whose deadline has passed becomes
    // kResult_Expired. True when the ticket is final afterwards.
    bool Expire(uint32_t uNow);
    // The stored result, without the expiry test.
    Result PeekResult() const { return m_Result; }
    uint32_t GetDeadline() const { return m_Deadline; }

    uint32_t GetLength() const { return m_Answers.GetTailSize(); }
    // An index at or beyond the count is reported and gives an empty handle.
    Handle<ObjectImpl> GetAnswer(uint32_t uIndex) const { return GetElement(m_Answers, uIndex); }

private:
    uint32_t m_Id;
    Result m_Result = kResult_Pending;
    uint32_t m_Deadline;
    HandleVector<ObjectImpl> m_Answers;
};

class MethodImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Method;

    // The low ten bits of the state word; bits 10 and up belong to the
    // service and survive every transition.
    enum : uint32_t
    {
        kState_Closed = 0x002,
        kState_Opening = 0x005,
        kState_OpenSent = 0x009,
        kState_Running = 0x010,
        kState_Failing = 0x021,
        kState_Killing = 0x041,
        kState_Ended = 0x080,
        kState_Busy = 0x001,     // transitional, with work still to do
        kState_Failed = 0x020,   // the failing bit
        kState_Kill = 0x040,     // the killing bit
        kState_Done = 0x080,     // the ended bit
        kState_Ending = 0x0E0,   // any of the three above
        kState_Low = 0x3FF,
    };
    // An awaited acknowledgement expires this long after the request.
    static constexpr uint32_t kTickerMs = 60000;

    // The forms of a service's open and kill cycle; null where the service
    // has none. The awaited open exchange is the open request's code unless
    // pszOpenExpect names another form.
    struct Cycle
    {
        const char* pszOpenReq;
        const char* pszOpenAck;
        const char* pszKillReq;
        const char* pszKillAck;
        const char* pszStopRst;
        const char* pszOpenExpect;
    };

    // The method takes its pages, dictionary and tickets from the matron
    // (null only for the matron itself, which is its own). The cycle, when
    // given, must outlive the method.
    MethodImpl(MatronImpl* pMatron, const Cycle* pCycle);
    // Reports "m_Methods.GetHead() == m_Methods.GetTail()" when children
    // remain.
    ~MethodImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // The cycle's acknowledgements and stop reset, then each child in order;
    // true at the first taker.
    virtual bool Despatch(const Handle<DataPageImpl>& page);
    // The current step, then the children.
    virtual void Pump();

    // Ended: the stored result; Running: kResult_Running; else pending.
    Result GetResult() const;
    void Open();
    // Ignored (false) once an ending bit is set; otherwise the worse of the
    // stored and the given result is kept and the method is Failing. A
    // result of success, running or pending is reported and fails without
    // a result.
    bool Fail(Result uResult);
    bool Fail();
    // A closed method ends at once; a killing or ended one is left alone;
    // any other fails without a result and starts its kill step.
    void Kill();
    // Fail, then the kill when the fail took effect.
    bool FailEx(Result uResult);

    void Expect(uint32_t uCode);
    void Acknowledge(Result uResult);
    // True while the awaited acknowledgement is not overdue (always when
    // nothing is awaited); an overdue one settles the ticker as expired.
    bool PollTicker();

    void AddChild(MethodImpl* pChild);

    uint32_t GetState() const { return m_State; }
    Result GetStoredResult() const { return m_Result; }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(m_Methods.size()); }
    Result GetTickerResult() const { return m_TickerResult; }
    uint32_t GetTickerExpect() const { return m_TickerExpect; }
    uint32_t GetTickerDeadline() const { return m_TickerDeadline; }
    bool TestState(uint32_t uMask) const { return (m_State & uMask) != 0; }
    bool IsEnded() const { return TestState(kState_Done); }
    // Set when the target stopped the method with its stop reset.
    bool IsStopped() const { return m_Stopped; }
    // Keeps bits 10 and up; the low ten bits become the value.
    void SetState(uint32_t uValue) { m_State = (m_State & ~uint32_t(kState_Low)) | (uValue & kState_Low); }

    MatronImpl* GetMatron() const { return m_pMatron; }
    // A page of the named form from the matron's dictionary; empty when the
    // form is missing.
    Handle<DataPageImpl> CreatePage(const char* pszName) const;
    // Sends a request that wants an answer: the next free ticket id goes
    // into its "Gophid", the page goes to the target (the caller's handle is
    // emptied) and the pending ticket is listed by the matron and returned.
    Handle<GopherImpl> Send(Handle<DataPageImpl>& page);
    // Sends a page with no ticket; the caller's handle is emptied.
    void Push(Handle<DataPageImpl>& page);

protected:
    using Step = void (MethodImpl::*)();
    // The service's own bits of the state word (10 and up).
    void SetServiceBits(uint32_t uBits, bool bOn)
    {
        uBits &= ~uint32_t(kState_Low);
        m_State = bOn ? (m_State | uBits) : (m_State & ~uBits);
    }
    void SetStep(Step pStep) { m_pStep = pStep; }
    // For services that are given their matron after construction.
    void SetMatron(MatronImpl* pMatron) { m_pMatron = pMatron; }
    Step GetStep() const { return m_pStep; }
    // The step a kill switches to.
    Step m_KillStep;

    // What a service adds to the cycle: its connection and its own codes
    // before the open request, its request fields, its work while Running
    // and its last act.
    // Runs before the open request is built; false fails the open.
    virtual bool Connect() { return true; }
    virtual void CacheForms() {}
    // The open request: by default a fresh page of the cycle's form.
    virtual Handle<DataPageImpl> CreateOpenRequest() { return CreatePage(m_pCycle->pszOpenReq); }
    virtual void FillOpenRequest(DataPageImpl& page) { (void)page; }
    virtual void FillKillRequest(DataPageImpl& page) { (void)page; }
    virtual void UpdateRunning() {}
    // The kill cycle is over; the method is about to be Ended.
    virtual void OnEnded() {}
    // A kill is starting (or a closed method ends at once): the first act
    // of a kill, before any of its steps.
    virtual void OnKill() {}

    // The common cycle.
    void Update_Born();
    void Update_Opening1();
    void Update_Open();
    void Update_Killing1();
    void Update_Killing2();
    void Update_Idle() {}

    // The cycle's acknowledgements and stop reset; true when taken.
    bool DespatchCycle(const Handle<DataPageImpl>& page);
    // The children's turn of the pump: a killing parent fails its children,
    // and ended children leave the list.
    void PumpChildren();
    // Offers the page to the children in order.
    bool DespatchChildren(const Handle<DataPageImpl>& page);
    // Hands a "Dialog" page field, when the page has one, to the matron.
    void PostDialog(const DataPageImpl& page);

private:
    MatronImpl* m_pMatron;
    const Cycle* m_pCycle;
    uint32_t m_State = kState_Closed;
    Result m_Result = kResult_Success;
    std::vector<Handle<MethodImpl>> m_Methods;
    uint32_t m_TickerExpect = 0;
    uint32_t m_TickerDeadline = 0xFFFFFFFFu;
    Result m_TickerResult = kResult_Success;
    bool m_Stopped = false;
    Step m_pStep;
    uint32_t m_OpenAckCode = 0;
    uint32_t m_KillAckCode = 0;
    uint32_t m_StopRstCode = 0;
    uint32_t m_OpenExpectCode = 0;
    uint32_t m_KillReqCode = 0;
};
} // namespace XPlatform
