/*
 * Takes a MethodImpl service and the tickets of GopherImpl through their lives, with the test
 * itself playing the target. Harness joins a matron, a recording switch and one service. The
 * service's Pump sends requests, which Sent reads back from the switch's work pipe, and Answer
 * hands a reply to Despatch, after which another Pump moves the service on. Time comes from a fake
 * clock, so a deadline passes only when a test advances it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/MethodImpl.h"

using namespace XPlatform;

namespace MethodImplTest
{
using Clock = PlatformTest::FakeClock;

// TestReq and TestAnswer both carry Gophid, the number by which an answer finds its ticket.
// TestOpenAck and TestStopRst have room for a dialog page next to the result.
const char* const c_pszForms = "data_forms = {\n"
                               "  TestOpenReq = { Value = kClassId_Uint32; }\n"
                               "  TestOpenAck = { Result = kClassId_Uint32; Dialog = kClassId_DataPage; }\n"
                               "  TestKillReq = { Value = kClassId_Uint32; }\n"
                               "  TestKillAck = { Result = kClassId_Uint32; }\n"
                               "  TestStopRst = { Result = kClassId_Uint32; Dialog = kClassId_DataPage; }\n"
                               "  TestReq = { Gophid = kClassId_Uint32; }\n"
                               "  TestAnswer = { Gophid = kClassId_Uint32; Result = kClassId_Uint32;"
                               " Answer = kClassId_Vector; }\n"
                               "  TestNote = { Text = kClassId_String; }\n"
                               "}\n";

using PlatformTest::RecordingSwitch;

// The names go by position: open request and its acknowledgement, kill request and its
// acknowledgement, then the target's stop. The last place is left empty.
const MethodImpl::Cycle c_TestCycle = {"TestOpenReq", "TestOpenAck", "TestKillReq", "TestKillAck", "TestStopRst",
                                       nullptr};

class TestService : public MethodImpl
{
public:
    explicit TestService(MatronImpl* pMatron) : MethodImpl(pMatron, &c_TestCycle) {}
    // The field has to exist in TestOpenReq with this type, so the form text above and this call
    // must change together.
    void FillOpenRequest(DataPageImpl& page) override { page.MustSetUint32("Value", 7); }
    void MarkOwnBits(uint32_t uBits) { SetServiceBits(uBits, true); }
};

// A matron (never opened) with the test forms and a recording switch, and
// a service under it.
struct Harness
{
    explicit Harness(uint32_t uStart = 0) : clock(uStart)
    {
        matron = new MatronImpl;
        Script::Datum* pForms = Script::Datum::LoadText(c_pszForms, static_cast<uint32_t>(std::strlen(c_pszForms)), "forms");
        matron->LoadForms("Test", pForms);
        pForms->Release();
        pConfig = Script::Datum::LoadText("switch = { auto_bridge = false; }", 34, "switch");
        sw = new RecordingSwitch(matron->GetDataDict().Get(), pConfig);
        matron->AttachSwitch(sw.Get());
        service = new TestService(matron.Get());
    }
    // The order matters. The pages still in the work pipe go first, then the switch is detached
    // and dropped. The switch was built on the matron's dictionary and the service on the matron,
    // both through raw pointers, so the matron goes after them. The configuration tree is released
    // last.
    ~Harness()
    {
        Sent();
        matron->AttachSwitch(nullptr);
        sw.Reset();
        service.Reset();
        matron.Reset();
        pConfig->Release();
    }
    // The forms sent since the last call, in order.
    std::vector<std::string> Sent()
    {
        // Reading empties the pipe, so a second call returns only what was sent in between.
        std::vector<std::string> forms;
        Handle<DataPageImpl> page;
        while (sw->GetWorkPipe().Pop(page))
        {
            // A request with any other form stays "?" and makes the comparison fail instead of
            // going unnoticed.
            std::string name = "?";
            for (const char* psz : {"TestOpenReq", "TestKillReq", "TestReq"})
                if (HashName(psz) == page->GetFormCode())
                    name = psz;
            forms.push_back(name);
        }
        return forms;
    }
    // A page from the target, handed to the service.
    bool Answer(const char* pszForm, Result uResult)
    {
        // The page goes straight to the service, not through the switch. The return value says
        // whether the service took it; callers pump afterwards to let the state move on. Only
        // forms with a Result field can be sent this way.
        Handle<DataPageImpl> page = matron->GetDataDict()->CreatePage(pszForm);
        page->MustSetUint32("Result", uResult);
        return service->Despatch(page);
    }

    // Declared first, so the fake time is in place before the matron and the service are made and
    // stays until after they are gone.
    Clock clock;
    Handle<MatronImpl> matron;
    Script::Datum* pConfig = nullptr;
    Handle<RecordingSwitch> sw;
    Handle<TestService> service;
};

// The transition table as scripts of events, each run from a clock reading
// far from the wrap and from one just below it.
struct Case
{
    const char* pszName;
    std::function<void(Harness&)> run;
    Result uResult;
    // Only the requests since the script's last own call of Sent. The second case reads both of
    // its requests itself, so its list is empty.
    std::vector<std::string> sent;
};

// Leaves the TestOpenReq in the work pipe, which is why the cases that start from here list it as
// sent.
void OpenToRunning(Harness& h)
{
    h.service->Open();
    h.service->Pump();
    // The mask keeps the low ten bits, since the table test marks higher bits that would spoil the
    // comparison.
    EXPECT_EQ(h.service->GetState() & 0x3FFu, uint32_t(MethodImpl::kState_OpenSent));
    EXPECT_EQ(h.service->GetResult(), kResult_Pending);
    EXPECT_TRUE(h.Answer("TestOpenAck", kResult_Running));
    h.service->Pump();
    EXPECT_EQ(h.service->GetResult(), kResult_Running);
}

// Eight rounds at most and no time added, so a service still waiting for an answer is left as it
// is and fails the caller's check instead of hanging the test.
void PumpUntilEnded(Harness& h)
{
    for (int i = 0; i < 8 && !h.service->IsEnded(); ++i)
        h.service->Pump();
}

const Case c_aCases[] = {
    {"never opened, killed", [](Harness& h) { h.service->Kill(); }, kResult_Success, {}},
    {"killed while the open is unanswered, then running",
     [](Harness& h) {
         h.service->Open();
         h.service->Pump();
         // The kill is only remembered here. The target's answer to the open decides whether a
         // kill request has to follow.
         h.service->Kill();
         h.service->Pump();
         h.service->Pump();
         EXPECT_EQ(h.Sent(), std::vector<std::string>{"TestOpenReq"}) << "no kill request before the answer";
         EXPECT_FALSE(h.service->IsEnded());
         EXPECT_TRUE(h.Answer("TestOpenAck", kResult_Running));
         h.service->Pump();
         EXPECT_EQ(h.Sent(), std::vector<std::string>{"TestKillReq"});
         EXPECT_TRUE(h.Answer("TestKillAck", kResult_Success));
         PumpUntilEnded(h);
     },
     kResult_Success,
     {}},
    {"killed while the open is unanswered, then refused",
     [](Harness& h) {
         h.service->Open();
         h.service->Pump();
         h.service->Kill();
         h.service->Pump();
         // With the open refused there is nothing at the target to close, so no kill request goes
         // out. The result is Success and not Aborted because the kill came first.
         EXPECT_TRUE(h.Answer("TestOpenAck", kResult_Aborted));
         PumpUntilEnded(h);
     },
     kResult_Success,
     {"TestOpenReq"}},
    {"open acknowledgement never comes",
     [](Harness& h) {
         h.service->Open();
         h.service->Pump();
         // The limit itself still counts as in time: after 60000 ms the service waits on, and one
         // millisecond more ends it as expired.
         h.clock.Advance(60000);
         h.service->Pump();
         EXPECT_FALSE(h.service->TestState(MethodImpl::kState_Ending)) << "60000 ms is not past the deadline";
         h.clock.Advance(1);
         PumpUntilEnded(h);
     },
     kResult_Expired,
     {"TestOpenReq"}},
    {"open refused",
     [](Harness& h) {
         h.service->Open();
         h.service->Pump();
         EXPECT_TRUE(h.Answer("TestOpenAck", kResult_Aborted));
         PumpUntilEnded(h);
     },
     kResult_Aborted,
     {"TestOpenReq"}},
    {"kill acknowledgement never comes",
     [](Harness& h) {
         OpenToRunning(h);
         h.service->Kill();
         h.service->Pump();
         // The kill's acknowledgement has the same limit, but running past it only ends the
         // service: the result stays Success and does not become Expired.
         h.clock.Advance(60001);
         PumpUntilEnded(h);
     },
     kResult_Success,
     {"TestOpenReq", "TestKillReq"}},
    {"failed twice, the first decides",
     [](Harness& h) {
         OpenToRunning(h);
         // A running service that fails still sends its kill request and waits for the answer.
         // Neither the second failure nor the Success in that answer replaces the first code.
         EXPECT_TRUE(h.service->Fail(kResult_Aborted));
         EXPECT_FALSE(h.service->Fail(kResult_Expired));
         h.service->Pump();
         h.service->Pump();
         EXPECT_TRUE(h.Answer("TestKillAck", kResult_Success));
         PumpUntilEnded(h);
     },
     kResult_Aborted,
     {"TestOpenReq", "TestKillReq"}},
    {"stopped by the target with success",
     [](Harness& h) {
         OpenToRunning(h);
         // A stop from the target needs no closing on this side, so no kill request follows.
         EXPECT_TRUE(h.Answer("TestStopRst", kResult_Success));
         PumpUntilEnded(h);
     },
     kResult_Success,
     {"TestOpenReq"}},
    {"stopped by the target with a failure while opening",
     [](Harness& h) {
         h.service->Open();
         h.service->Pump();
         // The stop also settles the open that is still awaited, so its deadline can no longer
         // turn the result into Expired.
         EXPECT_TRUE(h.Answer("TestStopRst", kResult_Aborted));
         EXPECT_EQ(h.service->GetTickerExpect(), 0u) << "the awaited open is settled";
         PumpUntilEnded(h);
     },
     kResult_Aborted,
     {"TestOpenReq"}},
};

TEST(MethodImpl, TransitionsAsATable)
{
    // The second start lies 30000 ms before the 32-bit clock wraps. A deadline 60000 ms later
    // reads 29999, a smaller number than the start, so a plain comparison of the two readings
    // would expire at once.
    for (const uint32_t uStart : {0u, 0xFFFFFFFFu - 30000u})
    {
        for (const Case& c : c_aCases)
        {
            Harness h(uStart);
            // Bits 10 and up belong to the service and survive every
            // transition.
            h.service->MarkOwnBits(0x5400u);
            c.run(h);
            PumpUntilEnded(h);
            EXPECT_TRUE(h.service->IsEnded()) << c.pszName << " from " << uStart;
            EXPECT_EQ(h.service->GetResult(), c.uResult) << c.pszName << " from " << uStart;
            // 0x5400 is bits 10, 12 and 14, all outside the ten bits masked away here.
            EXPECT_EQ(h.service->GetState() & ~0x3FFu, 0x5400u) << c.pszName;
            EXPECT_EQ(h.Sent(), c.sent) << c.pszName << " from " << uStart;
        }
    }
}

TEST(MethodImpl, KilledParentFailsItsChildrenAndWaits)
{
    Harness h;
    OpenToRunning(h);
    // Throws away the parent's own open request, so the lists below start with the child's.
    h.Sent();
    // The child has the same cycle as its parent, so both send the same form names and only the
    // order tells whose request it is. This handle also keeps the child readable after the parent
    // has dropped it.
    Handle<TestService> child(new TestService(h.matron.Get()));
    h.service->AddChild(child.Get());
    child->Open();
    // Only the parent is pumped in this test; the child's steps run inside the parent's pump.
    h.service->Pump();
    EXPECT_EQ(h.Sent(), std::vector<std::string>{"TestOpenReq"}) << "the child's open";
    h.service->Kill();
    h.service->Pump();
    EXPECT_TRUE(child->TestState(MethodImpl::kState_Ending)) << "the child fails with its parent";
    EXPECT_EQ(h.service->GetChildCount(), 1u);
    EXPECT_TRUE(h.Sent().empty()) << "the parent waits for its child";
    // The child's open answer reaches it through its parent.
    EXPECT_TRUE(h.Answer("TestOpenAck", kResult_Running));
    h.service->Pump();
    EXPECT_EQ(h.Sent(), std::vector<std::string>{"TestKillReq"}) << "the child's kill";
    // The parent has not sent its own kill yet and awaits nothing, so this acknowledgement goes to
    // the child.
    EXPECT_TRUE(h.Answer("TestKillAck", kResult_Success));
    h.service->Pump();
    EXPECT_TRUE(child->IsEnded());
    EXPECT_EQ(h.service->GetChildCount(), 0u);
    // The pump that dropped the child did not send the parent's request; it takes one more.
    h.service->Pump();
    EXPECT_EQ(h.Sent(), std::vector<std::string>{"TestKillReq"}) << "then the parent's";
    EXPECT_TRUE(h.Answer("TestKillAck", kResult_Success));
    PumpUntilEnded(h);
    EXPECT_EQ(h.service->GetResult(), kResult_Success);
}

TEST(MethodImpl, ReportsAndTheDialogOfAnAcknowledgement)
{
    Harness h;
    {
        AssertCatcher asserts;
        // Zero stands for awaiting nothing, so it cannot be used as a code to wait for.
        h.service->Expect(0);
        EXPECT_TRUE(asserts.Saw("(Code != 0)"));
        h.service->Expect(5);
        h.service->Expect(6);
        EXPECT_TRUE(asserts.Saw("(m_TickerExpect == 0)"));
        // The first call settles the code awaited above; the second finds nothing awaited and is
        // reported.
        h.service->Acknowledge(kResult_Success);
        h.service->Acknowledge(kResult_Success);
        EXPECT_TRUE(asserts.Saw("m_TickerExpect != 0"));
        // The failure is accepted and returns true, but its code is reported and not stored.
        EXPECT_TRUE(h.service->Fail(kResult_Pending));
        EXPECT_TRUE(asserts.Saw("(Retval != kResult_Success) && (Retval != kResult_Running) && (Retval != kResult_Pending)"));
        EXPECT_EQ(h.service->GetStoredResult(), kResult_Success) << "no code of an unfinished request is kept";
    }
    Harness g;
    g.service->Open();
    g.service->Pump();
    Handle<DataPageImpl> ack = g.matron->GetDataDict()->CreatePage("TestOpenAck");
    ack->MustSetUint32("Result", kResult_Running);
    ack->MustSetPage("Dialog", g.matron->GetDataDict()->CreatePage("TestNote"));
    EXPECT_TRUE(g.service->Despatch(ack));
    Handle<DataPageImpl> dialog;
    EXPECT_TRUE(g.matron->Recv("TestNote", dialog)) << "the acknowledgement's dialog is posted to the inbox";
    // An acknowledgement nobody waits for is not taken.
    EXPECT_FALSE(g.Answer("TestOpenAck", kResult_Running));
}

TEST(GopherImpl, IdsAnswersAndExpiry)
{
    // Starts near the clock's wrap, so the tickets' 60000 ms also run across it.
    Harness h(0xFFFFFFFFu - 30000u);
    auto send = [&] {
        Handle<DataPageImpl> page = h.matron->GetDataDict()->CreatePage("TestReq");
        // Send takes the page over and leaves the caller's handle empty.
        Handle<GopherImpl> gopher = h.service->Send(page);
        EXPECT_FALSE(page) << "the switch holds the request";
        return gopher;
    };
    Handle<GopherImpl> first = send();
    Handle<GopherImpl> second = send();
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(second->GetId(), 2u);
    Handle<DataPageImpl> sent;
    ASSERT_TRUE(h.sw->GetWorkPipe().Pop(sent));
    EXPECT_EQ(sent->MustGetUint32("Gophid"), 1u);
    EXPECT_EQ(h.matron->GetListedGophers(), 2u);

    // Ids skip tickets still waiting and wrap at 32 bits.
    h.clock.Advance(1000);
    // The count is the last number given out: after 0xFFFFFFFE come 0xFFFFFFFF and then 0, which
    // is an ordinary id. Next would be 1 and 2, but both tickets still wait, so the third one gets
    // 3.
    h.matron->SetGopherCount(0xFFFFFFFEu);
    Handle<GopherImpl> high = send();
    EXPECT_EQ(high->GetId(), 0xFFFFFFFFu);
    Handle<GopherImpl> wrapped = send();
    EXPECT_EQ(wrapped->GetId(), 0u);
    Handle<GopherImpl> skipped = send();
    EXPECT_EQ(skipped->GetId(), 3u) << "1 and 2 are still waiting";

    // An answer completes its ticket and takes it off the list; one whose
    // id matches nothing is not taken.
    auto answer = [&](uint32_t uId, Result uResult) {
        Handle<DataPageImpl> page = h.matron->GetDataDict()->CreatePage("TestAnswer");
        page->MustSetUint32("Gophid", uId);
        page->MustSetUint32("Result", uResult);
        HandleVector<ObjectImpl> list;
        // One entry in the list, which is what the length of 1 below reads. Index 1 is then past
        // the end and gives an empty handle.
        list.PushBack(Handle<ObjectImpl>(h.matron->GetDataDict()->CreatePage("TestNote")));
        page->MustSetVector("Answer", list);
        return h.matron->Despatch(page);
    };
    EXPECT_TRUE(answer(2, kResult_Success));
    EXPECT_EQ(second->GetResult(), kResult_Success);
    EXPECT_EQ(second->GetLength(), 1u);
    EXPECT_TRUE(second->GetAnswer(0));
    {
        AssertCatcher asserts;
        EXPECT_FALSE(second->GetAnswer(1));
    }
    EXPECT_FALSE(h.matron->IsListed(second.Get()));
    EXPECT_FALSE(answer(77, kResult_Success));

    // Unanswered tickets read expired after 60000 ms and the matron's pump
    // drops them; a late answer then matches nothing.
    h.clock.Advance(59000);
    EXPECT_EQ(first->GetResult(), kResult_Pending);
    h.clock.Advance(1);
    // The ticket works out its expiry when asked, before any pump; the pump is what takes it off
    // the list.
    EXPECT_EQ(first->GetResult(), kResult_Expired);
    h.matron->Pump();
    // Five were sent; the second was answered and the first has expired. The other three are 59001
    // ms old at this point.
    EXPECT_EQ(h.matron->GetListedGophers(), 3u) << "the three sent later still wait";
    EXPECT_FALSE(answer(1, kResult_Success));
    EXPECT_EQ(first->GetResult(), kResult_Expired);
    h.clock.Advance(60000);
    h.matron->Pump();
    EXPECT_EQ(h.matron->GetListedGophers(), 0u);
    EXPECT_EQ(skipped->PeekResult(), kResult_Expired);
    {
        AssertCatcher asserts;
        // This ticket already has its answer, and a ticket may be completed only while it is
        // pending.
        second->Complete(kResult_Failure, {});
        EXPECT_TRUE(asserts.Saw("(m_Result == kResult_Pending) && (Result != kResult_Pending)"));
    }
}

TEST(GopherImpl, NoSwitchFailsTheTicketAtOnce)
{
    Harness h;
    // Without a switch the request cannot go out, so Send still empties the page handle but
    // returns a ticket that has already failed and was never listed, and the caller has nothing to
    // wait for.
    h.matron->AttachSwitch(nullptr);
    Handle<DataPageImpl> page = h.matron->GetDataDict()->CreatePage("TestReq");
    Handle<GopherImpl> gopher = h.service->Send(page);
    EXPECT_FALSE(page);
    EXPECT_EQ(gopher->GetResult(), kResult_Failure);
    EXPECT_EQ(h.matron->GetListedGophers(), 0u);
    // Puts the harness back as its constructor left it before the destructor takes it apart.
    h.matron->AttachSwitch(h.sw.Get());
}
} // namespace MethodImplTest
