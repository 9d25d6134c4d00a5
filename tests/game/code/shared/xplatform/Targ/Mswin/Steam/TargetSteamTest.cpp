// The online target against a real service of each test's own: the login
// bridge, the portal, online access, text checks, the umpire, the inbox's
// shutdown notice, identities, and the dispatch order between its services.
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceLog.h"
#include "support/AssertCatcher.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"
#include "xplatform/XPlatformResult.h"

using namespace XPlatform;
using SteamTest::SteamRig;
using SteamTest::SteamScripts;
using SteamTest::WaitUntil;

namespace
{
// Reads a text field as a std::string. A field without text may give a null Begin(), and
// std::string must not be built from null, so that case becomes "". The copy stops at the first
// NUL, so anything after one is lost.
std::string TextField(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}

// The identity the service gave the account, or 0.
uint64_t BridgeLogin(SteamRig& rig, std::string* pName = nullptr)
{
    // The rig hands out pages in arrival order and a wait passes over the pages before its match.
    // Waiting for the login first therefore also checks that it precedes the acknowledgement. If
    // either is missing the result is 0, which callers treat as a failed sign-in.
    rig.Send("BridgeOpenReq");
    const Handle<DataPageImpl> login = rig.WaitFor("BridgeInsertLogin");
    const Handle<DataPageImpl> ack = rig.WaitFor("BridgeOpenAck");
    if (!login || !ack)
        return 0;
    EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Running);
    if (pName)
        *pName = TextField(*login, "LoginName");
    return login->MustGetUint64("LoginCode");
}
} // namespace

// Follows one client through its whole life: sign-in, the values derived from the identity, the
// kill, and an open request that comes after the kill.
TEST(TargetSteam, TheBridgeSignsInAtTheServiceAndKillingItShutsTheClientDown)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // Declared after the service and the directory, so it is destroyed first, while both still
    // exist.
    SteamRig rig(SteamScripts(dir.Path(), service, "alice", "Alice Liddell"));
    ASSERT_TRUE(rig.Online()->IsSteamStarted());
    std::string name;
    const uint64_t uId = BridgeLogin(rig, &name);
    // The account is "alice" but the login carries the persona, so the two are deliberately
    // different here.
    EXPECT_EQ(name, "Alice Liddell");
    // The shift leaves the top byte of the 64-bit identity: 0x0100000000000005 gives 0x01. The 0
    // of a failed BridgeLogin fails here too.
    EXPECT_EQ(uId >> 56, 0x01u);
    // The login comes ahead of the acknowledgement.
    EXPECT_EQ(rig.Forms({"BridgeInsertLogin", "BridgeOpenAck"}),
              (std::vector<std::string>{"BridgeInsertLogin", "BridgeOpenAck"}));
    EXPECT_EQ(rig.Online()->GetRivalId().ConvertToUint64(), uId);
    // The device code is the bitwise complement of the identity: 0x0100000000000005 gives
    // 0xFEFFFFFFFFFFFFFA.
    EXPECT_EQ(rig.Online()->GetDeviceCode(), ~uId);

    rig.Send("BridgeKillReq");
    // The request is handled on the switch's worker, so the acknowledgement has to arrive before
    // IsSteamStarted can be expected to have changed.
    EXPECT_EQ(rig.WaitFor("BridgeKillAck")->MustGetUint32("Result"), kResult_Success);
    EXPECT_FALSE(rig.Online()->IsSteamStarted());
    // A killed bridge still answers. The refusal carries its dialog as a page inside the
    // acknowledgement, unlike a failed access request, which posts a separate DialogReq.
    rig.Send("BridgeOpenReq");
    const Handle<DataPageImpl> again = rig.WaitFor("BridgeOpenAck");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->MustGetUint32("Result"), kResult_Steam_ClientNotRunning);
    const Handle<DataPageImpl> dialog = again->MustGetPage("Dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(TextField(*dialog, "TitleIdent"), "Gui.Platform.SteamNotRunning.Title");
}

// The game runs in the language the target file gives its player, read
// only while the client is signed in.
TEST(TargetSteam, TheGamesLanguageIsTheIdentitysWhileTheClientRuns)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // Two different languages in a row show that the second client answers with its own setting
    // and not with one left over from the first.
    for (const char* pszLanguage : {"french", "english"})
    {
        {
            // The inner block ends the rig, and with it the client, before SteamApps is asked
            // again below.
            SteamRig rig(SteamScripts(dir.Path() / pszLanguage, service, "alice", "Alice", 0,
                                      pszLanguage));
            ASSERT_TRUE(rig.Online()->IsSteamStarted());
            ASSERT_NE(Steam::SteamApps(), nullptr);
            EXPECT_STREQ(Steam::SteamApps()->GetCurrentGameLanguage(), pszLanguage);
        }
        EXPECT_EQ(Steam::SteamApps(), nullptr) << "gone with the client";
    }
}

// Failing to reach a service must not leave the game waiting: the bridge still acknowledges, with
// an error result and the dialog to show.
TEST(TargetSteam, ABridgeWithoutAServiceToReachReportsTheClientNotRunning)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    // Start is not called on this one, so its address is well formed but no service of this test
    // answers there.
    TestOnlineService down;
    TempDir dir;
    struct Case
    {
        const char* pszName;
        std::string address;
    };
    for (const Case& c : {Case{"unconfigured", ""}, Case{"down", down.Address()}})
    {
        SteamRig rig(SteamScripts(dir.Path() / c.pszName, c.address, "alice", "Alice"));
        EXPECT_FALSE(rig.Online()->IsSteamStarted()) << c.pszName;
        rig.Send("BridgeOpenReq");
        const Handle<DataPageImpl> ack = rig.WaitFor("BridgeOpenAck");
        ASSERT_TRUE(ack) << c.pszName;
        EXPECT_EQ(ack->MustGetUint32("Result"), kResult_Steam_ClientNotRunning) << c.pszName;
        const Handle<DataPageImpl> dialog = ack->MustGetPage("Dialog");
        ASSERT_TRUE(dialog) << c.pszName;
        EXPECT_EQ(TextField(*dialog, "BodyIdent"), "Gui.Platform.SteamNotRunning.Message");
        EXPECT_EQ(rig.Forms({"BridgeInsertLogin"}), std::vector<std::string>{"?"}) << "no login";
    }
}

// All parts share one rig and read its pages in order, so the order of the requests is part of the
// test. The service is killed last because everything before that needs it.
TEST(TargetSteam, PortalAccessTextsAndUmpireAnswerAsTheGameExpects)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    SteamRig rig(SteamScripts(dir.Path(), service, "alice", "Alice"));
    const uint64_t uId = BridgeLogin(rig);
    ASSERT_NE(uId, 0u);

    // Two logins: two gamers and two pad bindings, in login order, before
    // the acknowledgement.
    Handle<DataPageImpl> open = rig.Page("PortalOpenReq");
    HandleVector<ObjectImpl> logins;
    // The loop's element type is deduced from the first pair alone, and the bare {77, "Guest"}
    // converts to it. 77 is not the signed-in identity, which shows that the gamers come from the
    // list in the request.
    for (const auto& [uCode, pszName] : {std::pair<uint64_t, const char*>{uId, "Alice"}, {77, "Guest"}})
    {
        Handle<DataPageImpl> login = rig.Page("PortalLoginData");
        login->MustSetUint64("LoginCode", uCode);
        login->MustSetText("LoginName", pszName);
        logins.PushBack(Handle<ObjectImpl>(login));
    }
    open->MustSetVector("LoginList", logins);
    rig.Send(open);
    // The four waits fix the order gamer, pad, gamer, pad. Had the pages come as gamer, gamer,
    // pad, pad, the first pad wait would pass over the second gamer, and the next gamer wait would
    // find nothing.
    const Handle<DataPageImpl> first = rig.WaitFor("PortalInsertGamer");
    const Handle<DataPageImpl> firstPad = rig.WaitFor("TEMPORARY_PadBinding");
    const Handle<DataPageImpl> second = rig.WaitFor("PortalInsertGamer");
    const Handle<DataPageImpl> secondPad = rig.WaitFor("TEMPORARY_PadBinding");
    ASSERT_TRUE(first && second && firstPad && secondPad);
    ASSERT_TRUE(rig.WaitFor("PortalOpenAck"));
    // For a login from the bridge, the gamer code and the login code are the same number.
    EXPECT_EQ(first->MustGetUint64("GamerCode"), uId);
    EXPECT_EQ(first->MustGetUint64("LoginCode"), uId);
    EXPECT_EQ(TextField(*first, "GamerName"), "Alice");
    EXPECT_EQ(first->MustGetUint32("Result"), kResult_Running);
    EXPECT_TRUE(first->MustGetPage("TargetGamerData"));
    EXPECT_EQ(second->MustGetUint64("GamerCode"), 77u);
    EXPECT_EQ(TextField(*secondPad, "Operation"), "Insert");
    EXPECT_EQ(secondPad->MustGetUint32("PadIndex"), 0xFFFFFFFFu);
    EXPECT_EQ(secondPad->MustGetUint64("GamerCode"), 77u);

    // Every text passes.
    Handle<DataPageImpl> verify = rig.Page("PortalTextVerify");
    // The answer comes back as a TargetAnswer, the form that access requests use too, so the
    // Gophid copied into it is what ties it to this request.
    verify->MustSetUint32("Gophid", 5);
    HandleVector<ObjectImpl> texts;
    for (const char* pszText : {"hello", "anything at all"})
    {
        Handle<DataPageImpl> item = rig.Page("TextVerify");
        item->MustSetText("Text", pszText);
        texts.PushBack(Handle<ObjectImpl>(item));
    }
    verify->MustSetVector("TextList", texts);
    rig.Send(verify);
    const Handle<DataPageImpl> verified = rig.WaitFor("TargetAnswer");
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->MustGetUint32("Gophid"), 5u);
    EXPECT_EQ(verified->MustGetUint32("Result"), kResult_Success);
    const HandleVector<ObjectImpl> answered = verified->MustGetVector("Answer");
    // This has to stop the test on a mismatch: the loop below indexes two entries and casts them
    // to pages without a check.
    ASSERT_EQ(answered.GetTailSize(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(static_cast<const DataPageImpl*>(answered[i].Get())->MustGetBool("Pass"));

    // Leaving play without cards posts nothing: the next page is the
    // umpire's acknowledgement.
    Handle<DataPageImpl> leave = rig.Page("UmpireLeavePlay");
    leave->MustSetVector("ScoreCards", HandleVector<ObjectImpl>());
    rig.Send(leave);
    rig.Send("UmpireOpenReq");
    rig.Send("UmpireKillReq");
    // Marks the first unread page. If next is 7, the size must end at 9: UmpireOpenAck at 7 and
    // UmpireKillAck at 8. A page posted for leaving play would make three and take the place of
    // the open acknowledgement.
    const size_t uBefore = rig.next;
    ASSERT_TRUE(rig.WaitFor("UmpireKillAck"));
    EXPECT_EQ(rig.got.size() - uBefore, 2u);
    EXPECT_TRUE(rig.Is(rig.got[uBefore], "UmpireOpenAck"));
    EXPECT_EQ(rig.got[uBefore]->MustGetUint32("Result"), kResult_Running);

    // Online access while the service is there.
    rig.SendTicket("PortalOnlineAccessReq", 11);
    rig.SendTicket("PortalOnlineMultiAccessReq", 12);
    for (const uint32_t uGophid : {11u, 12u})
    {
        const Handle<DataPageImpl> answer = rig.WaitFor("TargetAnswer");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->MustGetUint32("Gophid"), uGophid);
        EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
    }
    // Killing the portal does not end online access: the requests further down are still answered,
    // with a failure that comes from the lost service.
    rig.Send("PortalKillReq");
    EXPECT_EQ(rig.WaitFor("PortalKillAck")->MustGetUint32("Result"), kResult_Success);

    // Once the service is gone, access fails after the dialog of its kind.
    service.Kill();
    // The client notices the loss some time after the service has died. A request sent before that
    // could still succeed.
    ASSERT_TRUE(WaitUntil([&] { return !rig.System()->IsConnectedToSteam(); }));
    struct Case
    {
        const char* pszForm;
        const char* pszTitle;
    };
    // Counts up before use, giving 21 and 22. Neither was used above, so an earlier answer cannot
    // pass for one of these.
    uint32_t uGophid = 20;
    // The two kinds of access fail for the same reason but show different dialogs.
    for (const Case& c : {Case{"PortalOnlineAccessReq", "Gui.Platform.SteamNotRunning.Title"},
                          Case{"PortalOnlineMultiAccessReq", "Gui.Platform.ConnectionLost.Title"}})
    {
        rig.SendTicket(c.pszForm, ++uGophid);
        const size_t uFrom = rig.next;
        const Handle<DataPageImpl> answer = rig.WaitFor("TargetAnswer");
        ASSERT_TRUE(answer) << c.pszForm;
        EXPECT_EQ(answer->MustGetUint32("Gophid"), uGophid);
        EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Failure);
        // After the wait, next stands one past the answer. With uFrom at 14, the dialog is at 14,
        // the answer at 15 and next at 16. A missing dialog gives 1, and the test stops before
        // reading the wrong page as one.
        ASSERT_EQ(rig.next - uFrom, 2u) << "the dialog comes first";
        EXPECT_TRUE(rig.Is(rig.got[uFrom], "DialogReq")) << c.pszForm;
        EXPECT_EQ(TextField(*rig.got[uFrom], "TitleIdent"), c.pszTitle);
    }
    EXPECT_EQ(rig.Online()->GetStrayHandlerCount(), 0u);
}

// Only the administrator shuts a player's game down, through a key only the
// administrator may write; any player may append to another's inbox (an
// invite is how one reaches a friend), and a shutdown put there is logged
// and passed over.
TEST(TargetSteam, OnlyTheAdministratorsShutdownNoticeStopsTheMatron)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    std::mutex lock;
    std::vector<std::string> lines;
    // Lines may be logged on the worker while the test thread searches them, so both sides take
    // the lock.
    const XServiceLogSink old = XServiceSetLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    });
    // Looks for the text anywhere in a line, among all lines since the sink was set. It takes the
    // lock itself, so it can be polled while lines still arrive.
    auto Logged = [&](const std::string& text) {
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    // A notice left before the sign-in is old news.
    XServiceConnection admin;
    ASSERT_TRUE(ConnectAsAdmin(admin, service));
    std::string notices;
    {
        // This first session is there to learn the identity, because the key of the notices is
        // built from it.
        SteamRig rig(SteamScripts(dir.Path() / "first", service, "alice", "Alice"));
        const uint64_t uId = BridgeLogin(rig);
        ASSERT_NE(uId, 0u);
        notices = "qor:admin:" + Steam::Client::FormatId(uId);
        // The service assigns the entry id for "*", and the approximate limit lets it trim old
        // entries. The field kind with the value shutdown is the notice itself.
        ASSERT_TRUE(admin.Call({"XADD", notices, "MAXLEN", "~", "64", "*", "kind", "shutdown"}));
    }
    SteamRig rig(SteamScripts(dir.Path() / "second", service, "alice", "Alice"));
    const uint64_t uId = BridgeLogin(rig);
    // The second session must have the same identity. Otherwise it would watch another key, and
    // its silence about the old notice would prove nothing.
    ASSERT_EQ("qor:admin:" + Steam::Client::FormatId(uId), notices);
    // Another player, signed in with its own key, appends a shutdown to the
    // inbox: the service takes the entry, the client does not act on it.
    std::string bobKey;
    ASSERT_TRUE(XServiceConnection::ReadSecretFile(service.KeyFile("bob"), bobKey));
    XServiceConnection bob;
    // Address, user and password are all set before Connect, which signs bob in as himself and not
    // as the administrator.
    ASSERT_TRUE(bob.SetAddress(service.Address()));
    bob.SetUser("bob");
    bob.SetPassword(bobKey);
    ASSERT_TRUE(bob.Connect());
    const std::string inbox = "qor:inbox:" + Steam::Client::FormatId(uId);
    XServiceReplyPtr forged = bob.Call({"XADD", inbox, "MAXLEN", "~", "64", "*", "kind", "shutdown"});
    ASSERT_TRUE(forged);
    EXPECT_TRUE(forged->Is(XServiceReply::kString)) << forged->Text();
    XServiceReplyPtr refused = bob.Call({"XADD", notices, "MAXLEN", "~", "64", "*", "kind", "shutdown"});
    // A reply must exist before its kind is checked, so that the refusal is an answer from the
    // service and not merely a missing one.
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->Is(XServiceReply::kError)) << "only the administrator writes the notices";
    // The heartbeat that read the forged entry read the notices too.
    ASSERT_TRUE(WaitUntil([&] { return Logged("a shutdown notice in the inbox was ignored"); }, 5000));
    rig.Drain();
    // Starts at 0 and not at next, so a stop that arrived during the sign-in, and was passed over
    // by the waits in BridgeLogin, is found as well.
    for (size_t i = 0; i < rig.got.size(); ++i)
        EXPECT_FALSE(rig.Is(rig.got[i], "MatronStopRst")) << "an old or a player's notice stops nothing";

    // The same entry under the same key as the one left before the sign-in. The difference is that
    // this session is already running when it is written.
    ASSERT_TRUE(admin.Call({"XADD", notices, "MAXLEN", "~", "64", "*", "kind", "shutdown"}));
    const Handle<DataPageImpl> stop = rig.WaitFor("MatronStopRst", 4000);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->MustGetUint32("Result"), kResult_Steam_Shutdown);
    XServiceSetLogSink(old);
}

// Identities belong to accounts and outlast sessions, while an account has one live session at a
// time: the newest sign-in wins and the older one loses its connection.
TEST(TargetSteam, AccountsKeepTheirIdentitiesAndASecondSignInEndsTheFirst)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    uint64_t uAlice = 0, uBob = 0;
    {
        // Each account gets a directory of its own, and its rig ends with the block before the
        // next client starts.
        SteamRig rig(SteamScripts(dir.Path() / "a", service, "alice", "Alice"));
        uAlice = BridgeLogin(rig);
    }
    {
        SteamRig rig(SteamScripts(dir.Path() / "b", service, "bob", "Bob"));
        uBob = BridgeLogin(rig);
    }
    // Checked before the comparison, since two failed logins would both be 0.
    ASSERT_NE(uAlice, 0u);
    ASSERT_NE(uBob, 0u);
    EXPECT_NE(uAlice, uBob);

    SteamRig rig(SteamScripts(dir.Path() / "c", service, "alice", "Alice"));
    EXPECT_EQ(BridgeLogin(rig), uAlice) << "the account keeps its identity";
    // The session must be seen connected first. Otherwise the later wait for it to be disconnected
    // could succeed at once for a session that never was.
    ASSERT_TRUE(WaitUntil([&] { return rig.System()->IsConnectedToSteam(); }));

    // The same account signs in elsewhere: this session ends.
    Steam::ClientSettings settings;
    settings.address = service.Address();
    settings.passwordFile = service.KeyFile("alice");
    settings.account = "alice";
    settings.persona = "Alice Again";
    // A client made directly, beside the rig's own. It uses the same account and key with another
    // persona, so the matching identity below shows that the persona plays no part in it.
    Steam::Client other(settings);
    ASSERT_TRUE(other.Init());
    EXPECT_EQ(other.GetId().ConvertToUint64(), uAlice);
    ASSERT_TRUE(WaitUntil([&] { return !rig.System()->IsConnectedToSteam(); }, 5000));
    // The lost session also shows in what the game sees: access is now refused although the
    // service itself is still up.
    rig.SendTicket("PortalOnlineAccessReq", 3);
    const Handle<DataPageImpl> answer = rig.WaitFor("TargetAnswer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Failure);
    // The test pumps this client by hand, then checks that the newer session survived ending the
    // older one.
    other.Pump();
    EXPECT_TRUE(other.IsLoggedOn());
}

// Covers which pages the target claims. Despatch returns true for a page that a service took and
// false for one left to the caller.
TEST(TargetSteam, InvolvementReachesBothServicesAndAnUnclaimedDialogAnswerFallsThrough)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // A switch without a worker: the test makes the worker's calls itself.
    PlatformTest::ProjectPlatform platform(true, true, SteamScripts(dir.Path(), service, "alice", "Alice"));
    const Script::Datum* pSteam = platform.matron->GetConfig()->Find("targets.Steam");
    ASSERT_NE(pSteam, nullptr);
    // The target's own configuration has to be loaded before Create, which is given the same
    // config.
    ASSERT_TRUE(platform.matron->LoadTargetConfig(pSteam->GetValue().GetText()));
    Handle<TargetSteam> target =
        TargetSteam::Create(platform.matron->GetConfig(), platform.matron->GetDataDict().Get(), platform.recorder.Get());
    // Both pointers are borrowed from the target's services and are used only until the target is
    // reset at the end.
    auto* pOnline = static_cast<OnlineSteam*>(target->GetOnline().Get());
    auto* pSystem = static_cast<SystemSteam*>(target->GetSystem().Get());
    ASSERT_TRUE(pOnline->IsSteamStarted());

    // The signed-in user's involvement is kept; another gamer's changes
    // nothing.
    const uint64_t uUser = Steam::SteamUser()->GetSteamID().ConvertToUint64();
    // Sends 8 for the signed-in user and 2 for gamer 42. Both pages are claimed, so a true from
    // Despatch does not mean that the value was kept.
    for (const uint64_t uGamer : {uUser, uint64_t(42)})
    {
        Handle<DataPageImpl> involved = platform.Page("TargetUpdateInvolved");
        involved->MustSetUint64("GamerCode", uGamer);
        involved->MustSetUint32("Involved", uGamer == uUser ? 8u : 2u);
        EXPECT_TRUE(target->Despatch(involved));
    }
    // One page set the value in both services, so the first to handle it must not keep it from the
    // other.
    EXPECT_EQ(pOnline->GetLeaderboard().GetInvolved(uUser), 8u);
    EXPECT_EQ(pSystem->GetInvolved(uUser), 8u);
    // Still 0 and not 2: the other gamer's page left no entry behind.
    EXPECT_EQ(pSystem->GetInvolved(42), 0u);

    Handle<DataPageImpl> dialogAck = platform.Page("DialogAck");
    dialogAck->MustSetUint32("DialogCode", 0x80000001u);
    EXPECT_FALSE(target->Despatch(dialogAck)) << "no service claims it";

    // The store opens at once, so the game does not go round its recovery
    // for it.
    struct Case
    {
        const char* pszForm;
        const char* pszAnswer;
        Result uResult;
    };
    for (const Case& c : {Case{"StorageOpenReq", "StorageOpenAck", kResult_Running}})
    {
        Handle<DataPageImpl> request = platform.Page(c.pszForm);
        uint32_t uGophid = 0;
        // SetUint32 reports a missing field where MustSetUint32 requires one. For a form without a
        // Gophid, uGophid stays 0 and the comparison below is skipped.
        if (request->SetUint32("Gophid", 9) == kResult_Success)
            uGophid = 9;
        EXPECT_TRUE(target->Despatch(request)) << c.pszForm;
        Handle<DataPageImpl> answer;
        // Nothing is waited for: with no worker, the answer must already be in the recorder when
        // Despatch returns.
        ASSERT_TRUE(platform.recorder->PopMain(answer)) << c.pszForm;
        EXPECT_EQ(answer->GetFormCode(), HashName(c.pszAnswer)) << c.pszForm;
        EXPECT_EQ(answer->MustGetUint32("Result"), c.uResult) << c.pszForm;
        if (uGophid)
        {
            EXPECT_EQ(answer->MustGetUint32("Gophid"), uGophid) << c.pszForm;
        }
    }
    // A page no service knows is nobody's.
    EXPECT_FALSE(target->Despatch(platform.Page("ConfabLink")));
    // The target goes first, while the client its services use is still up. pOnline and pSystem
    // must not be used after this.
    target.Reset();
    Steam::SteamAPI_Shutdown();
}

// Callbacks, call results and page handlers must share one thread, the switch's worker, so that
// game code behind them need not guard against running in parallel.
TEST(TargetSteam, CallbacksCallResultsAndPageHandlersRunOnTheSwitchWorker)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    // The listeners outlive the rig, whose worker delivers to them.
    struct Listener
    {
        void OnConnected(Steam::SteamServersConnected_t*) { callbackThread = std::this_thread::get_id(); }
        void OnFound(Steam::LeaderboardFindResult_t*, bool) { resultThread = std::this_thread::get_id(); }
        // A default thread id means that the handler has not run yet. The ids are atomic because
        // the worker writes them while the test polls.
        std::atomic<std::thread::id> callbackThread{};
        std::atomic<std::thread::id> resultThread{};
    } listener;
    Steam::CCallback<Listener, Steam::SteamServersConnected_t> connected(&listener, &Listener::OnConnected);
    Steam::CCallResult<Listener, Steam::LeaderboardFindResult_t> found;
    SteamRig rig(SteamScripts(dir.Path(), service, "alice", "Alice"));
    const Steam::SteamAPICall_t hCall = Steam::NewCallHandle();
    // The listener is set before the call is finished, since the worker may pick the result up at
    // any moment after FinishCall.
    found.Set(hCall, &listener, &Listener::OnFound);
    Steam::FinishCall(hCall, Steam::LeaderboardFindResult_t(), false);
    // A reconnect posts "connected" once more on the worker.
    Steam::PostCallback(Steam::SteamServersConnected_t());
    ASSERT_TRUE(WaitUntil([&] {
        return listener.callbackThread.load() != std::thread::id() && listener.resultThread.load() != std::thread::id();
    }));
    rig.Send("BridgeOpenReq");
    // By this acknowledgement a page handler has run as well, so the worker's id and the stray
    // count below cover all three kinds.
    ASSERT_TRUE(rig.WaitFor("BridgeOpenAck"));
    const std::thread::id worker = rig.Online()->GetTickThread();
    // Rules out that the test's own thread did the work, in which case the two comparisons below
    // could agree and prove nothing.
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(listener.callbackThread.load(), worker);
    EXPECT_EQ(listener.resultThread.load(), worker);
    EXPECT_EQ(rig.Online()->GetStrayHandlerCount(), 0u);
}

// Needs neither a service nor a client, because the position is read straight from a script datum.
TEST(TargetSteam, TheOverlayPositionIsReadByNameAndDefaultsToTopRight)
{
    struct Case
    {
        const char* pszConfig;
        int32_t nPosition;
        bool bReported;
    };
    // Upper and lower case names are both accepted without a report. An unknown name and a missing
    // entry both fall back to 1 and are reported: "middle" gives 1 with an assert, "bottom_right"
    // gives 3 without.
    for (const Case& c : {Case{"c = { overlay = \"TOP_LEFT\"; }", 0, false},
                          Case{"c = { overlay = \"bottom_right\"; }", 3, false},
                          Case{"c = { overlay = \"middle\"; }", 1, true}, Case{"c = { }", 1, true}})
    {
        Script::Datum* pConfig =
            Script::Datum::LoadText(c.pszConfig, static_cast<uint32_t>(std::strlen(c.pszConfig)), "c");
        ASSERT_NE(pConfig, nullptr);
        // Made anew in each pass, so the count belongs to this case alone.
        AssertCatcher asserts;
        EXPECT_EQ(OnlineSteam::ReadOverlayPosition(pConfig), c.nPosition) << c.pszConfig;
        EXPECT_EQ(asserts.Count() != 0, c.bReported) << c.pszConfig;
        // LoadText returns a plain pointer that no handle looks after, so the test releases it by
        // hand.
        pConfig->Release();
    }
}
