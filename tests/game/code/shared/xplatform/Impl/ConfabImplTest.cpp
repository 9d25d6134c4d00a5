/*
 * Runs a confab against a target played by the test, from the open request through rivals,
 * messages and voice to the final result. Session sets up the portal, match and confab and keeps
 * the open request; Run then delivers the answer that makes the confab run, which most tests need
 * before anything else. Rival and Remove deliver the target's pages, while Pages and Calls report
 * what went to the target and to the audio manager. Both empty what they report, so a test calls
 * them to discard earlier traffic before the step it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/code/shared/xplatform/Impl/RecordingAudio.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/DataSizeImpl.h"

using namespace XPlatform;
using PlatformTest::RecordedPortal;

namespace ConfabImplTest
{
// A confab on a running portal with the gamers 10 "Ten" and 20 "Twenty",
// the test playing the target; voices go to a recording audio manager.
struct Session : RecordedPortal
{
    explicit Session(uint64_t uInvited = 0)
    {
        EXPECT_TRUE(Insert(10, 1, "Ten"));
        EXPECT_TRUE(Insert(20, 2, "Twenty"));
        // Drains the forms sent so far, so that the Next at the end of the constructor returns the
        // confab's open request.
        Sent();
        match = new MatchImpl(0xABC);
        match->SetTargetMatchData(Page("TargetConfabData"));
        // A code of 0 means that there is no invitation.
        match->SetInvitedGamerCode(uInvited);
        confab = new ConfabImpl;
        // The confab gets the address of a member, so it must have ended and let go of it before
        // the session's members are destroyed.
        confab->SetAudioManager(&audio);
        confab->Setup(portal.Get(), match);
        confab->Open();
        matron->Pump();
        // The request goes out during the pump, so it can be taken only now. It is kept for the
        // tests that look into it.
        open = Next();
    }
    ~Session()
    {
        // In EveryRivalGetsTheFinalResult the confab has already ended when this runs, so Kill has
        // to accept that state too.
        confab->Kill();
        PumpUntil([&] {
            // A killed confab waits for its acknowledgement. The loop answers the kill request and
            // drops every other page it meets.
            for (Handle<DataPageImpl> page = Next(); page; page = Next())
                if (page->GetFormCode() == HashName("ConfabKillReq"))
                    Answer("ConfabKillAck", kResult_Success);
            return confab->IsEnded();
        });
        // Released here by hand, while the audio manager and the portal still exist.
        confab.Reset();
    }
    bool Run(bool bMaster = true)
    {
        // The page is filled field by field because it carries the device code and the master flag
        // besides the result. Device 77 becomes the confab's own, so rivals inserted with 77 count
        // as local and those with 88 as remote.
        Handle<DataPageImpl> ack = Page("ConfabOpenAck");
        ack->MustSetUint32("Result", kResult_Running);
        ack->MustSetUint64("DeviceCode", 77);
        ack->MustSetBool("Master", bMaster);
        Deliver(ack);
        // Without this pump the result would not be running yet.
        matron->Pump();
        return confab->GetResult() == kResult_Running;
    }
    bool Rival(uint64_t uCode, uint64_t uDevice, const char* pszName)
    {
        Handle<DataPageImpl> page = Page("ConfabInsertRival");
        page->MustSetUint64("RivalCode", uCode);
        page->MustSetUint64("DeviceCode", uDevice);
        page->MustSetText("RivalName", pszName);
        return Deliver(page);
    }
    bool Remove(uint64_t uCode, Result uResult)
    {
        Handle<DataPageImpl> page = Page("ConfabRemoveRival");
        page->MustSetUint64("RivalCode", uCode);
        page->MustSetUint32("Result", uResult);
        return Deliver(page);
    }
    // The forms sent to the target since the last call.
    std::vector<Handle<DataPageImpl>> Pages()
    {
        std::vector<Handle<DataPageImpl>> pages;
        for (Handle<DataPageImpl> page = Next(); page; page = Next())
            pages.push_back(page);
        return pages;
    }
    std::string Calls()
    {
        std::string text;
        for (const std::string& call : audio.calls)
            text += call + ";";
        audio.calls.clear();
        return text;
    }
    // Declared before the confab, so it is destroyed after it.
    RecordingAudio audio;
    Handle<MatchImpl> match;
    Handle<ConfabImpl> confab;
    Handle<DataPageImpl> open;
};

TEST(ConfabImpl, OpenRequestNamesTheInvitedGamer)
{
    struct Case
    {
        uint64_t uInvited;
        const char* pszGamers;
        bool bUsingInvite;
    };
    // The invited gamer is named only if the portal has him. Code 99 belongs to no gamer, so the
    // list is empty although the invitation flag is set, while 20 is found as "Twenty".
    const Case aCases[] = {{0, "", false}, {99, "", true}, {20, "Twenty;", true}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.uInvited);
        Session s(c.uInvited);
        ASSERT_TRUE(s.open);
        EXPECT_EQ(s.open->GetFormCode(), HashName("ConfabOpenReq"));
        EXPECT_EQ(s.open->MustGetUint64("ConfabCode"), 0xABCu);
        // The pointers are compared, so the match data has to be passed on as the same page and
        // not as a copy.
        EXPECT_EQ(s.open->MustGetPage("TargetMatchData").Get(), s.match->PeekTargetMatchData());
        EXPECT_EQ(RecordedPortal::Names(*s.open, "GamerList", "GamerName"), c.pszGamers);
        EXPECT_EQ(s.open->MustGetBool("UsingInvite"), c.bUsingInvite);
        EXPECT_TRUE(s.confab->IsKindOf(kClassId_Confab) && s.confab->IsKindOf(kClassId_Method));
        EXPECT_EQ(s.bridge->GetChildCount(), 2u) << "the portal and the confab";
        // Runs as a non-master to show that the flag comes from the answer.
        EXPECT_TRUE(s.Run(false));
        EXPECT_EQ(s.confab->GetDeviceCode(), 77u);
        EXPECT_FALSE(s.confab->IsMaster());
    }
}

TEST(ConfabImpl, RivalsComeAndGoOnce)
{
    Session s;
    ASSERT_TRUE(s.Run());
    EXPECT_TRUE(s.confab->IsMaster());
    // Changes are counted from here, so the test does not depend on how many the opening caused.
    const uint32_t uStart = s.confab->GetChangeCount();
    EXPECT_TRUE(s.Rival(10, 77, "Ten"));
    // The second insert of code 10 is accepted but adds no rival, counts no change and leaves the
    // name "Ten".
    EXPECT_TRUE(s.Rival(10, 77, "Ten again"));
    EXPECT_EQ(s.confab->GetRivals().size(), 1u);
    EXPECT_EQ(s.confab->GetChangeCount(), uStart + 1);
    EXPECT_FALSE(s.confab->HasRemoteRival());
    EXPECT_TRUE(s.Rival(500, 88, "Far"));
    EXPECT_TRUE(s.Rival(501, 88, "Farther"));
    EXPECT_TRUE(s.confab->HasRemoteRival());
    RivalImpl* pTen = s.confab->FindRival(10);
    ASSERT_TRUE(pTen);
    EXPECT_TRUE(pTen->IsLocal());
    EXPECT_EQ(pTen->GetName(), "Ten");
    EXPECT_FALSE(s.confab->FindRival(500)->IsLocal());
    // The 5 put in beforehand must disappear, as the list is replaced and not extended. Device 88
    // appears once although two rivals play on it.
    std::vector<uint64_t> devices = {5};
    s.confab->GetDeviceCodes(devices);
    EXPECT_EQ(devices, (std::vector<uint64_t>{77, 88}));

    // The handle keeps the rival alive after the confab has dropped it, so that its result can
    // still be read.
    const Handle<RivalImpl> far(s.confab->FindRival(500));
    EXPECT_TRUE(s.Remove(999, kResult_RemoteKicked)) << "an unknown rival is ignored";
    // The three changes are the inserts of Ten, Far and Farther. Removing the unknown 999 adds
    // none.
    EXPECT_EQ(s.confab->GetChangeCount(), uStart + 3);
    EXPECT_TRUE(s.Remove(500, kResult_RemoteKicked));
    EXPECT_EQ(s.confab->GetChangeCount(), uStart + 4);
    EXPECT_EQ(far->GetResult(), kResult_RemoteKicked);
    EXPECT_FALSE(s.confab->FindRival(500));
}

TEST(ConfabImpl, SendMeasuresEachMessageIntoTheMeter)
{
    Session s;
    ASSERT_TRUE(s.Run());
    s.Pages();
    // With this setting the rate reads as the bytes sent divided by 1000, which the check below
    // relies on.
    s.recorder->GetTarget()->GetOnline()->SetMeter(1000, 0);
    EXPECT_EQ(s.confab->GetSendRate(), 0.0f);
    Handle<DataPageImpl> none;
    // An empty handle sends no page and leaves the meter at zero.
    s.confab->Send(none);
    EXPECT_TRUE(s.Pages().empty());
    EXPECT_EQ(s.confab->GetSendRate(), 0.0f);

    Handle<DataPageImpl> message = s.Page("FinderGamerElem");
    message->MustSetText("GamerName", "hello");
    // Both the raw pointer and the size have to be taken before Send, which empties the caller's
    // handle.
    const DataPageImpl* pMessage = message.Get();
    const uint32_t uSize = MeasureObject(s.matron->GetDataDict().Get(), Handle<ObjectImpl>(message.Get()));
    s.confab->Send(message);
    EXPECT_FALSE(message);
    const auto sent = s.Pages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->GetFormCode(), HashName("ConfabMatchMessage"));
    EXPECT_EQ(sent[0]->MustGetPage("Message").Get(), pMessage) << "the message is not copied";
    // Only the message itself is measured. The ConfabMatchMessage page that carries it is not part
    // of the rate.
    EXPECT_FLOAT_EQ(s.confab->GetSendRate(), uSize / 1000.0f);

    // The other requests of the game.
    s.confab->SetMatchData(s.Page("FinderGamerElem"));
    // Empty match data sends nothing, so the list below holds a single ConfabMatchData for the two
    // calls.
    s.confab->SetMatchData({});
    s.confab->SetRoam(true);
    s.confab->SetLock(false);
    EXPECT_TRUE(s.Rival(10, 77, "Ten"));
    EXPECT_TRUE(s.Rival(500, 88, "Far"));
    // The kicker comes first and the rival to be kicked second, which the list below prints as
    // 500<10.
    s.confab->Kick(s.confab->FindRival(10), s.confab->FindRival(500));
    {
        AssertCatcher asserts;
        // Without a kicker the call asserts and sends no request, so only the first kick appears
        // in the list.
        s.confab->Kick(nullptr, s.confab->FindRival(500));
        EXPECT_TRUE(asserts.Saw("Invalid Rival!"));
    }
    std::string forms;
    // Only the forms named here are collected. Other pages may lie between them without failing
    // the test.
    for (const Handle<DataPageImpl>& page : s.Pages())
        for (const char* psz : {"ConfabMatchData", "ConfabRoamReq", "ConfabLockReq", "ConfabRivalKickReq"})
            if (page->GetFormCode() == HashName(psz))
            {
                forms += psz;
                if (page->GetFormCode() == HashName("ConfabRivalKickReq"))
                    forms += ":" + std::to_string(page->MustGetUint64("RivalKick")) + "<" +
                             std::to_string(page->MustGetUint64("RivalKicker"));
                forms += ";";
            }
    EXPECT_EQ(forms, "ConfabMatchData;ConfabRoamReq;ConfabLockReq;ConfabRivalKickReq:500<10;");
}

TEST(ConfabImpl, MessagesAreTakenByForm)
{
    Session s;
    ASSERT_TRUE(s.Run());
    // The one TargetConfabData lies between two others, so taking it by form has to reach past the
    // first message in the queue.
    for (const char* pszForm : {"FinderGamerElem", "TargetConfabData", "FinderGamerElem"})
    {
        Handle<DataPageImpl> page = s.Page("ConfabMatchMessage");
        page->MustSetPage("Message", s.Page(pszForm));
        EXPECT_TRUE(s.Deliver(page));
    }
    {
        // A rival message never reaches the game.
        EXPECT_TRUE(s.Rival(10, 77, "Ten"));
        AssertCatcher asserts;
        Handle<DataPageImpl> page = s.Page("ConfabRivalMessage");
        page->MustSetUint64("RivalCode", 10);
        page->MustSetPage("Message", s.Page("FinderGamerElem"));
        EXPECT_TRUE(s.Deliver(page));
        EXPECT_TRUE(asserts.Saw("false"));
    }
    // The rival message was accepted as a page but not queued, so the count stays at the three
    // match messages.
    EXPECT_EQ(s.confab->GetMessageCount(), 3u);
    Handle<DataPageImpl> got;
    // Peek hands out the message and leaves it in the queue, as the unchanged count shows.
    EXPECT_TRUE(s.confab->Peek("TargetConfabData", got));
    EXPECT_EQ(s.confab->GetMessageCount(), 3u);
    // Emptied so that the form checked next can only have come from Recv.
    got.Reset();
    EXPECT_TRUE(s.confab->Recv("TargetConfabData", got));
    EXPECT_EQ(got->GetFormCode(), HashName("TargetConfabData"));
    EXPECT_FALSE(s.confab->Recv("TargetConfabData", got));
    EXPECT_EQ(got->GetFormCode(), HashName("TargetConfabData")) << "left as it was";
    EXPECT_TRUE(s.confab->RecvAny(got));
    EXPECT_EQ(got->GetFormCode(), HashName("FinderGamerElem"));
    // A pump must not throw away messages that the game has not taken yet: of the three, one is
    // still there.
    s.matron->Pump();
    EXPECT_EQ(s.confab->GetMessageCount(), 1u);
    EXPECT_TRUE(s.confab->RecvAny(got));
    // The queue is empty now, and that is reported as false.
    EXPECT_FALSE(s.confab->RecvAny(got));
}

TEST(ConfabImpl, VoicesReachTheAudioManager)
{
    // Declared before the session, so the fake clock is still in force while the session's
    // destructor pumps.
    PlatformTest::FakeClock clock;
    Session s;
    ASSERT_TRUE(s.Run());
    EXPECT_TRUE(s.Rival(10, 77, "Ten"));
    EXPECT_TRUE(s.Rival(500, 88, "Far"));
    RivalImpl* pTen = s.confab->FindRival(10);
    RivalImpl* pFar = s.confab->FindRival(500);
    s.Pages();

    // Both numbers reach the audio manager for either rival, but only the remote one keeps the
    // last as its head id.
    s.confab->VoiceEnable(pFar, 3, 7);
    s.confab->VoiceEnable(pTen, 1, 9);
    EXPECT_EQ(s.Calls(), "start 3 7 11025;start 1 9 11025;");
    EXPECT_EQ(pTen->GetHeadID(), 0xFFFFFFFFu) << "a local player has no head id of its own";
    EXPECT_EQ(pFar->GetHeadID(), 7u);

    // Builds a page, lets the caller fill in its fields and delivers it. A page without effect
    // still has to be accepted.
    auto Deliver = [&](const char* pszForm, auto fill) {
        Handle<DataPageImpl> page = s.Page(pszForm);
        fill(*page);
        EXPECT_TRUE(s.Deliver(page)) << pszForm;
    };
    Deliver("ConfabVoiceUseSpeakers", [](DataPageImpl& p) {
        p.MustSetUint64("RivalCode", 500);
        p.MustSetBool("YesNo", true);
    });
    // Headset routing needs the target's head id.
    for (uint64_t uTarget : {10u, 500u})
        Deliver("ConfabVoiceUseHeadset", [&](DataPageImpl& p) {
            p.MustSetUint64("SourceRivalCode", uTarget == 10 ? 500 : 10);
            p.MustSetUint64("TargetRivalCode", uTarget);
            p.MustSetBool("YesNo", false);
        });
    EXPECT_EQ(s.Calls(), "muted 3 1;muted-for 1 3 0;");

    // Voice from far away is played; the own player's only marks it
    // talking and ducks.
    s.confab->EnableDucking(0.5f);
    EXPECT_EQ(s.confab->GetDuckMs(), 500u);
    // Setting the same level again keeps the time at 500 and does not add to it.
    s.confab->EnableDucking(0.5f);
    EXPECT_EQ(s.confab->GetDuckMs(), 500u);
    EXPECT_EQ(s.confab->GetDuckLevel(), 0.5f);
    // Ten's own level is used for his headset and the confab's for the speakers. The audio manager
    // gets them as percentages, so 0.25 and 0.5 arrive as 25 and 50.
    pTen->SetDucking(0.25f);
    for (uint64_t uRival : {500u, 10u})
        Deliver("ConfabVoiceData", [&](DataPageImpl& p) {
            p.MustSetUint64("RivalCode", uRival);
            p.MustSetBuffer("VoiceData", XtsVector<char>("abc"));
        });
    // The vector made from "abc" includes the closing zero, so four bytes are played. The zero is
    // added as a single character here, because a plain literal would end at it. No data call
    // appears for Ten's own voice.
    EXPECT_EQ(s.Calls(), std::string("data 3 abc") + '\0' + ";duck-headset 1 25;duck-speakers 50;");
    EXPECT_TRUE(pTen->IsTalking() && pFar->IsTalking());
    // 400 ms after the last voice both the talking mark and the ducking still hold. At 600 ms they
    // are over, and the levels go back to 100 in the pump.
    clock.Advance(400);
    s.matron->Pump();
    EXPECT_TRUE(pTen->IsTalking());
    EXPECT_EQ(s.Calls(), "");
    clock.Advance(200);
    s.matron->Pump();
    EXPECT_FALSE(pTen->IsTalking() || pFar->IsTalking());
    EXPECT_EQ(s.Calls(), "duck-headset 1 100;duck-speakers 100;");

    // Stored settings, and the game's own voice requests.
    Deliver("ConfabVoiceSetMicMode", [](DataPageImpl& p) {
        p.MustSetUint64("RivalCode", 500);
        p.MustSetSint32("MicMode", kMicMode_PushToTalk);
    });
    Deliver("ConfabVoiceSetMuted", [](DataPageImpl& p) {
        p.MustSetUint64("RivalCode", 500);
        p.MustSetBool("YesNo", true);
    });
    EXPECT_EQ(pFar->GetMicMode(), kMicMode_PushToTalk);
    EXPECT_TRUE(pFar->m_Muted);
    s.Pages();
    // Three calls give one form: repeating the same state sends nothing, and neither does a
    // request for the remote rival. The off delay below is likewise sent for Ten alone.
    s.confab->VoiceActivateMicrophone(pTen, true);
    s.confab->VoiceActivateMicrophone(pTen, true);
    s.confab->VoiceActivateMicrophone(pFar, true);
    s.confab->VoiceSetOffDelay(pTen, 300);
    s.confab->VoiceSetOffDelay(pFar, 300);
    s.confab->VoiceSetMicMode(pTen, kMicMode_Toggled);
    s.confab->VoiceUseHeadset(pTen, pFar, true);
    s.confab->VoiceUseSpeakers(pFar, false);
    std::string forms;
    for (const Handle<DataPageImpl>& page : s.Pages())
        for (const char* psz : {"ConfabVoiceActivateMicrophone", "ConfabVoiceSetOffDelay", "ConfabVoiceSetMicMode",
                                "ConfabVoiceUseHeadset", "ConfabVoiceUseSpeakers"})
            if (page->GetFormCode() == HashName(psz))
                forms += std::string(psz) + ";";
    EXPECT_EQ(forms, "ConfabVoiceActivateMicrophone;ConfabVoiceSetOffDelay;ConfabVoiceSetMicMode;"
                     "ConfabVoiceUseHeadset;ConfabVoiceUseSpeakers;");

    // A rival that leaves has its voice closed.
    EXPECT_TRUE(s.Remove(500, kResult_RemoteKicked));
    // Far was enabled with 3, and that is the voice closed.
    EXPECT_EQ(s.Calls(), "stop 3;");
}

TEST(ConfabImpl, EveryRivalGetsTheFinalResult)
{
    struct Case
    {
        const char* pszName;
        bool bStop;
        Result uFinal;
    };
    // A kill by the game ends in success, while a stop passes on the result that the target gave.
    const Case aCases[] = {{"killed by the game", false, kResult_Success},
                           {"stopped by the target", true, kResult_MatchNotFound}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        Session s;
        ASSERT_TRUE(s.Run());
        EXPECT_TRUE(s.Rival(10, 77, "Ten"));
        EXPECT_TRUE(s.Rival(500, 88, "Far"));
        // Held by handle, because the confab empties its list of rivals when it ends and the
        // results are read after that.
        const Handle<RivalImpl> ten(s.confab->FindRival(10)), far(s.confab->FindRival(500));
        s.confab->VoiceEnable(far.Get(), 3, 7);
        s.Calls();
        const uint32_t uChanges = s.confab->GetChangeCount();
        s.Pages();
        if (c.bStop)
            EXPECT_TRUE(s.Answer("ConfabStopRst", kResult_MatchNotFound));
        else
            s.confab->Kill();
        bool bKillReq = false;
        // The kill request has to be answered inside the wait, or the killed confab would not end.
        // After a stop no request comes and the flag stays false.
        ASSERT_TRUE(s.PumpUntil([&] {
            for (Handle<DataPageImpl> page = s.Next(); page; page = s.Next())
                if (page->GetFormCode() == HashName("ConfabKillReq"))
                {
                    bKillReq = true;
                    s.Answer("ConfabKillAck", kResult_Success);
                }
            return s.confab->IsEnded();
        }));
        EXPECT_EQ(bKillReq, !c.bStop) << "a stopped confab asks nothing";
        EXPECT_EQ(s.confab->GetResult(), c.uFinal);
        EXPECT_EQ(ten->GetResult(), c.uFinal);
        EXPECT_EQ(far->GetResult(), c.uFinal);
        EXPECT_TRUE(s.confab->GetRivals().empty());
        // Both rivals leave together, and that counts as one change, not two.
        EXPECT_EQ(s.confab->GetChangeCount(), uChanges + 1);
        // Only Far had a voice enabled, so there is nothing to close for Ten.
        EXPECT_EQ(s.Calls(), "stop 3;");
    }
}

TEST(ConfabImpl, AnOpenGivenUpStillDropsTheSession)
{
    Session s;
    ASSERT_TRUE(s.open);
    // The open request has not been answered yet. The target may already be working on it, so the
    // kill request has to go out all the same.
    s.confab->Kill();
    s.matron->Pump();
    const auto sent = s.Pages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]->GetFormCode(), HashName("ConfabKillReq"));
}

TEST(ConfabImpl, SetupWithoutMatch)
{
    RecordedPortal p;
    AssertCatcher asserts;
    // Session always passes a match, so this confab is made by hand on a bare portal.
    Handle<ConfabImpl> lost(new ConfabImpl);
    lost->Setup(p.portal.Get(), {});
    EXPECT_TRUE(asserts.Saw("Match != 0"));
    // The refused Setup leaves the confab unattached: it has no matron, and the portal stays the
    // bridge's only child.
    EXPECT_EQ(lost->GetMatron(), nullptr);
    EXPECT_EQ(p.bridge->GetChildCount(), 1u);
}
} // namespace ConfabImplTest
