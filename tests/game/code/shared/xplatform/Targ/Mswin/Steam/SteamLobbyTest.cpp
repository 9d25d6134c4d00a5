// Lobbies, matchmaking, peer sockets, invites and voice of the online
// target between two processes on this machine and a service of the
// test's own: A (this program run again, see SteamOtherSide) announces a
// match and opens its session; B (the test itself) finds it, joins it and
// watches what the service and its own target say.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamLobbyTestSupport.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/Local/MatchFromInvite.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyScripts.h"
#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"
#include "xplatform/XPlatformResult.h"

using namespace XPlatform;
using namespace SteamLobbyTest;
using SteamTest::SteamRig;
using SteamTest::WaitUntil;

namespace
{
std::string Hex(uint64_t uId)
{
    return Steam::Client::FormatId(uId);
}

uint64_t ParseHex(const std::string& text)
{
    uint64_t uId = 0;
    return Steam::Client::ParseId(text, &uId) ? uId : 0;
}

std::string Key8(const char* pszField)
{
    char aKey[16];
    std::snprintf(aKey, sizeof(aKey), "0x%.8X", HashName(pszField));
    return aKey;
}

std::string Value8(uint32_t uValue)
{
    char aValue[16];
    std::snprintf(aValue, sizeof(aValue), "0x%.8X", uValue);
    return aValue;
}

std::string SlotKey(uint64_t uRival)
{
    char aKey[40];
    std::snprintf(aKey, sizeof(aKey), "0x%.8X%.8X_SlotType", static_cast<uint32_t>(uRival >> 32),
                  static_cast<uint32_t>(uRival));
    return aKey;
}

// The pages of the form taken since the rig's first, from index on.
std::vector<Handle<DataPageImpl>> PagesOf(SteamRig& rig, const char* pszForm, size_t uFrom = 0)
{
    rig.Drain();
    std::vector<Handle<DataPageImpl>> pages;
    for (size_t i = uFrom; i < rig.got.size(); ++i)
        if (rig.Is(rig.got[i], pszForm))
            pages.push_back(rig.got[i]);
    return pages;
}

// Runs one of the lobby scripts on a plain connection.
XServiceReplyPtr RunLobbyScript(XServiceConnection& connection, const char* pszScript,
                                const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"EVAL", std::string(Steam::LobbyScripts::kCommon) + pszScript, "0", "qor"};
    command.insert(command.end(), args.begin(), args.end());
    return connection.Call(command);
}

// A user the service counts as alive, without a client: its liveness key.
void MakeAlive(XServiceConnection& connection, uint64_t uUser, const std::string& endpoint = "udp:127.0.0.1:9")
{
    connection.Call({"SET", "qor:alive:" + Hex(uUser), "x", "PX", "60000"});
    connection.Call({"HSET", "qor:user:" + Hex(uUser), "name", "decoy", "endpoint", endpoint});
}

// A lobby made straight through the scripts, with its data.
uint64_t MakeLobby(XServiceConnection& connection, uint64_t uOwner, uint32_t uType, uint32_t uLimit,
                   const std::vector<std::pair<std::string, std::string>>& data)
{
    XServiceReplyPtr made =
        RunLobbyScript(connection, Steam::LobbyScripts::kCreate, {Hex(uOwner), std::to_string(uType), std::to_string(uLimit)});
    EXPECT_TRUE(made && made->At(0).nInteger == 1);
    const uint64_t uLobby = made ? ParseHex(std::string(made->At(1).Text())) : 0;
    for (const auto& [key, value] : data)
        RunLobbyScript(connection, Steam::LobbyScripts::kSetData, {Hex(uOwner), Hex(uLobby), key, value});
    return uLobby;
}

// A, announced and in its session; B, signed in.
struct TwoSides
{
    explicit TwoSides(const std::string& extra = std::string(), bool bVoice = false)
    {
        if (!TestOnlineService::IsInstalled())
            return;
        EXPECT_TRUE(service.Start());
        const std::string tone = (dir.Path() / "tone.wav").string();
        if (bVoice)
            // Two seconds of 440 Hz, then 660 Hz to go on speaking. The file
            // plays out by the clock from the moment A starts speaking, so
            // its second tone lasts as long as A's side serves (90 s): on a
            // loaded machine, or under the thread checker, Carol's start and
            // the waits before the last check can take longer than a few
            // seconds, and a shorter file would leave A silent by then.
            WriteTone(tone, 16000, 440.0, 2.0, 0.5, 660.0, 88.0);
        const std::string scriptsA =
            PlayerScripts(dir.Path() / "a", service, "alice", "Alice", {"bob"}, bVoice ? tone : "");
        const std::string scriptsB =
            PlayerScripts(dir.Path() / "b", service, "bob", "Bob", {"alice"}, bVoice ? tone : "");
        EXPECT_TRUE(a.Start("host", scriptsA, dir.Path().string(), extra));
        rig = std::make_unique<SteamRig>(scriptsB);
        uB = SignIn(*rig);
        uA = ParseHex(a.WaitLine("id"));
        uLobby = ParseHex(a.WaitLine("lobby"));
        EXPECT_FALSE(a.WaitLine("open").empty()) << a.Output();
    }
    // B finds A's match and joins it; false (with failures) when it could
    // not.
    bool Join()
    {
        Discover(*rig, uB, MatchFields());
        const Handle<DataPageImpl> found = rig->WaitFor("FinderInsertMatch", 8000);
        if (!found || found->MustGetUint64("ConfabCode") != uLobby)
            return false;
        OpenConfab(*rig, uLobby, uB, "Bob");
        const Handle<DataPageImpl> ack = rig->WaitFor("ConfabOpenAck", 15000);
        if (!ack || ack->MustGetUint32("Result") != kResult_Running)
            return false;
        return WaitUntil([&] { return PagesOf(*rig, "ConfabInsertRival").size() >= 2; }, 15000);
    }

    TestOnlineService service;
    TempDir dir;
    OtherSide a;
    std::unique_ptr<SteamRig> rig;
    uint64_t uA = 0, uB = 0, uLobby = 0;
};
} // namespace

// The other side of the two-process cases: A, the host. It signs in,
// announces a public match of 3 public and 1 private slots with its match
// fields and its advertised page, opens the session on its lobby, and then
// serves the session (printing what it sees) until it is killed. With
// "voice" in its extra it speaks from its voice file; with "invite" it
// invites its friends once its session is open. A third player (mode
// "join") finds that match and joins it instead.
TEST(SteamOtherSide, DISABLED_Plays)
{
    const char* pszScripts = std::getenv("QOR_STEAM_SIDE_SCRIPTS");
    const char* pszExtra = std::getenv("QOR_STEAM_SIDE_EXTRA");
    const char* pszMode = std::getenv("QOR_STEAM_SIDE_MODE");
    ASSERT_NE(pszScripts, nullptr);
    const std::string extra = pszExtra ? pszExtra : "";
    const bool bJoin = pszMode && std::string(pszMode) == "join";
    SteamRig rig(pszScripts);
    const uint64_t uId = SignIn(rig);
    std::printf("id %s\n", Hex(uId).c_str());
    std::fflush(stdout);
    if (bJoin)
        Discover(rig, uId, MatchFields());
    else
        Announce(rig, uId, MatchFields());
    const Handle<DataPageImpl> insert = rig.WaitFor("FinderInsertMatch", 8000);
    ASSERT_TRUE(insert);
    const uint64_t uLobby = insert->MustGetUint64("ConfabCode");
    std::printf("lobby %s\n", Hex(uLobby).c_str());
    std::fflush(stdout);
    OpenConfab(rig, uLobby, uId, bJoin ? "Carol" : "Alice");
    const Handle<DataPageImpl> ack = rig.WaitFor("ConfabOpenAck", 15000);
    ASSERT_TRUE(ack && ack->MustGetUint32("Result") == kResult_Running);
    std::printf("open %u\n", ack->MustGetBool("Master") ? 1u : 0u);
    std::fflush(stdout);
    if (extra.find("invite") != std::string::npos)
    {
        rig.SendTicket("InvitesReq", 7);
        ASSERT_TRUE(rig.WaitFor("TargetAnswer"));
        std::printf("invited 1\n");
        std::fflush(stdout);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    size_t uSeen = 0;
    bool bSpeaking = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        rig.Drain();
        for (; uSeen < rig.got.size(); ++uSeen)
            if (rig.Is(rig.got[uSeen], "ConfabInsertRival") && rig.got[uSeen]->MustGetUint64("RivalCode") != uId)
            {
                std::printf("rival %s\n", Hex(rig.got[uSeen]->MustGetUint64("RivalCode")).c_str());
                std::fflush(stdout);
                // With a listener in the session, A speaks its voice file.
                if (extra.find("voice") != std::string::npos && !bSpeaking)
                {
                    bSpeaking = true;
                    Handle<DataPageImpl> enable = rig.Page("ConfabVoiceEnable");
                    enable->MustSetUint64("RivalCode", uId);
                    rig.Send(enable);
                    Handle<DataPageImpl> mode = rig.Page("ConfabVoiceSetMicMode");
                    mode->MustSetUint64("RivalCode", uId);
                    mode->MustSetSint32("MicMode", 0);
                    rig.Send(mode);
                }
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(SteamLobby, AnAnnouncedMatchIsFoundByItsFiltersJoinedAndItsSlotsAccounted)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TwoSides sides;
    ASSERT_NE(sides.uLobby, 0u) << sides.a.Output();
    ServiceReader service(sides.service);
    const uint64_t uA = sides.uA, uB = sides.uB, uLobby = sides.uLobby;

    // A's lobby data, once its own rival has taken its slot: exactly these
    // keys.
    ASSERT_TRUE(WaitUntil([&] { return service.Value(uLobby, "_OpenPubSlots") == "2"; })) << sides.a.Output();
    const MatchFields fields;
    std::map<std::string, std::string> data;
    for (const auto& [key, value] : service.Data(uLobby))
        data[key] = value;
    const std::string version = data["_Version"];
    EXPECT_FALSE(version.empty());
    EXPECT_FALSE(data["_Blob"].empty());
    const std::map<std::string, std::string> expected = {
        {"_NumSlots", "4"},
        {"_PubSlots", "3"},
        {"_PrivateSlots", "1"},
        {"_OpenPubSlots", "2"},
        {"_OpenPrivateSlots", "1"},
        {"_ReservedPubSlots", "0"},
        {"_ReservedPrivateSlots", "0"},
        {"_Version", version},
        {Key8("GameType"), Value8(fields.uGameType)},
        {Key8("RoundType"), Value8(fields.uRoundType)},
        {Key8("SchemeHash"), Value8(fields.uSchemeHash)},
        {Key8("MaxWins"), Value8(fields.uMaxWins)},
        {"_Blob", data["_Blob"]},
        {SlotKey(uA), "Public"},
    };
    EXPECT_EQ(data, expected);
    // The field keys are the ones the issue names for these four fields.
    EXPECT_EQ(Key8("GameType") + Key8("RoundType") + Key8("SchemeHash") + Key8("MaxWins"),
              "0x1E6B6C930xF8A8457F0x2BBE85E20x4E4CA3D2");

    // Decoys beside it: five slots, another protocol version, another game
    // type; each owned by a living user.
    const uint64_t uDecoyOwner = 0x01000000000000F0ull;
    MakeAlive(service.connection, uDecoyOwner);
    auto like = [&](const std::string& key, const std::string& value) {
        std::vector<std::pair<std::string, std::string>> copy(data.begin(), data.end());
        for (auto& entry : copy)
            if (entry.first == key)
                entry.second = value;
        return copy;
    };
    MakeLobby(service.connection, uDecoyOwner, 2, 5, like("_NumSlots", "5"));
    MakeLobby(service.connection, uDecoyOwner, 2, 4, like("_Version", std::to_string(std::stoul(version) ^ 1u)));
    const uint64_t uOtherType = MakeLobby(service.connection, uDecoyOwner, 2, 4, like(Key8("GameType"), Value8(9)));

    // B's search: A's match alone, with A's advertised page.
    SteamRig& rig = *sides.rig;
    size_t uFrom = rig.got.size();
    Discover(rig, uB, fields);
    const Handle<DataPageImpl> opened = rig.WaitFor("FinderOpenAck");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->MustGetUint32("Result"), kResult_Running);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<Handle<DataPageImpl>> found = PagesOf(rig, "FinderInsertMatch", uFrom);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->MustGetUint64("ConfabCode"), uLobby);
    const Handle<DataPageImpl> applet = found[0]->MustGetPage("AppletMatchData");
    ASSERT_TRUE(applet);
    EXPECT_STREQ(applet->MustGetString("HostName").Begin(), "Alice");
    rig.Send("FinderKillReq");
    ASSERT_TRUE(rig.WaitFor("FinderKillAck"));

    // A filter of 0xFFFFFFFF adds none: the other game type is found too.
    MatchFields any = fields;
    any.uGameType = 0xFFFFFFFFu;
    uFrom = rig.got.size();
    Discover(rig, uB, any);
    ASSERT_TRUE(WaitUntil([&] { return PagesOf(rig, "FinderInsertMatch", uFrom).size() >= 2; }, 4000));
    std::vector<uint64_t> codes;
    for (const Handle<DataPageImpl>& page : PagesOf(rig, "FinderInsertMatch", uFrom))
        codes.push_back(page->MustGetUint64("ConfabCode"));
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<uint64_t>{std::min(uLobby, uOtherType), std::max(uLobby, uOtherType)}));
    rig.Send("FinderKillReq");
    ASSERT_TRUE(rig.WaitFor("FinderKillAck"));

    // B joins: its slot is reserved, then taken.
    // The watcher ends by itself once it has read "Public" (or after its own
    // deadline): stopping it when this thread saw "Public" could stop it
    // before its own read of it on a loaded machine.
    std::vector<std::string> slotTypes;
    std::thread watcher([&] {
        ServiceReader own(sides.service);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string type = own.Value(uLobby, SlotKey(uB));
            if (!type.empty() && (slotTypes.empty() || slotTypes.back() != type))
                slotTypes.push_back(type);
            if (type == "Public")
                break;
        }
    });
    const bool bJoined = sides.Join();
    const bool bTaken = WaitUntil([&] { return service.Value(uLobby, SlotKey(uB)) == "Public"; });
    watcher.join();
    ASSERT_TRUE(bTaken);
    ASSERT_TRUE(bJoined) << sides.a.Output();
    EXPECT_EQ(slotTypes, (std::vector<std::string>{"ReservedPublic", "Public"}));
    EXPECT_EQ(service.Value(uLobby, "_OpenPubSlots"), "1");
    EXPECT_EQ(service.Value(uLobby, "_ReservedPubSlots"), "0");
    // B's first datagram to A opened the transport (a sync), and A made its
    // socket from it: B is a rival on A's side.
    EXPECT_EQ(Steam::GetClient()->GetPeers().GetFirstSentKind(Steam::CSteamID(uA)), 0);
    EXPECT_EQ(sides.a.WaitLine("rival", 5000).empty(), false);
    EXPECT_NE(sides.a.Output().find("rival " + Hex(uB)), std::string::npos) << sides.a.Output();
}

TEST(SteamLobby, AKilledHostHandsLobbyAndSessionToTheOtherAndAKickEndsIt)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TwoSides sides;
    ASSERT_NE(sides.uLobby, 0u) << sides.a.Output();
    ASSERT_TRUE(sides.Join()) << sides.a.Output();
    ServiceReader service(sides.service);
    SteamRig& rig = *sides.rig;
    ASSERT_TRUE(WaitUntil([&] { return service.Value(sides.uLobby, "_OpenPubSlots") == "1"; }));
    const size_t uFrom = rig.got.size();

    // A vanishes: its liveness (kLivenessMs in these files) runs out, B's
    // poll sweeps it, and B owns the lobby and masters the session.
    const auto killed = std::chrono::steady_clock::now();
    sides.a.Kill();
    ASSERT_TRUE(WaitUntil([&] { return service.Owner(sides.uLobby) == Hex(sides.uB); }, kLivenessMs + 3000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Handle<DataPageImpl>& page : PagesOf(rig, "ConfabMasterSyn", uFrom))
                if (page->MustGetBool("Master"))
                    return true;
            return false;
        },
        kLivenessMs + 3000));
    // Within a second and a half of the liveness, as before.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count(),
              kLivenessMs / 1000.0 + 1.5);
    // A's rival left as its transport was shut down (its datagrams stopped).
    ASSERT_TRUE(WaitUntil([&] { return !PagesOf(rig, "ConfabRemoveRival", uFrom).empty(); }, 6000));
    const Handle<DataPageImpl> removed = PagesOf(rig, "ConfabRemoveRival", uFrom)[0];
    EXPECT_EQ(removed->MustGetUint64("RivalCode"), sides.uA);
    EXPECT_EQ(removed->MustGetUint32("Result"), kResult_SocketShutdown);
    // B took the lobby's accounting over: A's public slot is open again.
    EXPECT_TRUE(WaitUntil([&] { return service.Value(sides.uLobby, "_OpenPubSlots") == "2"; }, 4000));
    EXPECT_EQ(service.Value(sides.uLobby, SlotKey(sides.uA)), "");

    // Kicked by an administrator: the session stops with the kick.
    XServiceReplyPtr kick = RunLobbyScript(service.connection, Steam::LobbyScripts::kKick,
                                           {Hex(sides.uLobby), Hex(sides.uB), Hex(sides.uB)});
    ASSERT_TRUE(kick && kick->nInteger == 1);
    const Handle<DataPageImpl> stopped = rig.WaitFor("ConfabStopRst", 5000);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->MustGetUint32("Result"), kResult_ConfabKicked);
}

TEST(SteamLobby, AnInviteRaisesTheDialogAndAnAcceptedOneAnswersTheInviteCheckOnceThePresenceAllows)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService serviceProcess;
    ASSERT_TRUE(serviceProcess.Start());
    TempDir dir;
    const std::string scriptsA = PlayerScripts(dir.Path() / "a", serviceProcess, "alice", "Alice", {"bob"});
    const std::string scriptsB = PlayerScripts(dir.Path() / "b", serviceProcess, "bob", "Bob", {"alice"});
    SteamRig rig(scriptsB);
    const uint64_t uB = SignIn(rig);
    ASSERT_NE(uB, 0u);
    // The game's standing check, with no lobby named.
    Handle<DataPageImpl> check = rig.Page("InviteCheck");
    check->MustSetUint32("Gophid", 5);
    check->MustSetUint64("LobbyID", 0);
    rig.Send(check);

    OtherSide a;
    ASSERT_TRUE(a.Start("host", scriptsA, dir.Path().string(), "invite"));
    const uint64_t uLobby = ParseHex(a.WaitLine("lobby"));
    ASSERT_NE(uLobby, 0u) << a.Output();
    const Handle<DataPageImpl> dialog = rig.WaitFor("DialogReq", 10000);
    ASSERT_TRUE(dialog) << a.Output();
    EXPECT_STREQ(dialog->MustGetString("TitleIdent").Begin(), "Gui.Platform.InviteReceived.Title");
    EXPECT_STREQ(dialog->MustGetString("Button1Ident").Begin(), "Gui.Common.Accept");
    const HandleVector<ObjectImpl> replacements = dialog->MustGetVector("Replacements");
    ASSERT_EQ(replacements.GetTailSize(), 1u);
    const auto* pReplace = static_cast<const DataPageImpl*>(replacements[0].Get());
    EXPECT_STREQ(pReplace->MustGetString("Search").Begin(), "%s");
    EXPECT_STREQ(pReplace->MustGetString("Replace").Begin(), "Alice");

    // Accepted while the presence takes no join requests: nothing yet.
    Handle<DataPageImpl> accept = rig.Page("DialogAck");
    accept->MustSetUint32("DialogCode", dialog->MustGetUint32("DialogCode"));
    accept->MustSetText("ButtonIdent", "Gui.Common.Accept");
    rig.Send(accept);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(PagesOf(rig, "TargetAnswer").empty());
    Handle<DataPageImpl> presence = rig.Page("PortalSetOnlinePresence");
    presence->MustSetText("PresenceMode", "FrontEnd");
    rig.Send(presence);
    const Handle<DataPageImpl> answer = rig.WaitFor("TargetAnswer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MustGetUint32("Gophid"), 5u);
    EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
    const HandleVector<ObjectImpl> pages = answer->MustGetVector("Answer");
    ASSERT_EQ(pages.GetTailSize(), 2u);
    EXPECT_EQ(static_cast<const DataPageImpl*>(pages[0].Get())->MustGetUint64("GamerCode"), uB);
    // The bridge builds the match from the page that carries "ConfabCode".
    const Handle<MatchImpl> match =
        MatchFromInvite(Handle<DataPageImpl>(static_cast<DataPageImpl*>(pages[1].Get())));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->GetConfabCode(), uLobby);
    EXPECT_EQ(match->GetInvitedGamerCode(), uB);

    // The lobby named on the command line: answered (a tick later) under
    // the new check's ticket.
    Handle<DataPageImpl> named = rig.Page("InviteCheck");
    named->MustSetUint32("Gophid", 6);
    named->MustSetUint64("LobbyID", uLobby);
    rig.Send(named);
    const Handle<DataPageImpl> again = rig.WaitFor("TargetAnswer");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->MustGetUint32("Gophid"), 6u);
    const HandleVector<ObjectImpl> named2 = again->MustGetVector("Answer");
    ASSERT_EQ(named2.GetTailSize(), 2u);
    EXPECT_EQ(static_cast<const DataPageImpl*>(named2[1].Get())->MustGetUint64("ConfabCode"), uLobby);
}

namespace
{
// The strongest frequency (1 Hz steps) between the bounds, and the level
// (root mean square) of the samples.
double StrongestHz(const std::vector<int16_t>& samples, double dRate, double dLow, double dHigh)
{
    double dBest = 0.0, dBestPower = -1.0;
    for (double dHz = dLow; dHz <= dHigh; dHz += 1.0)
    {
        const double dW = 2.0 * M_PI * dHz / dRate;
        const double dCoeff = 2.0 * std::cos(dW);
        double s1 = 0.0, s2 = 0.0;
        for (int16_t v : samples)
        {
            const double s0 = v + dCoeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double dPower = s1 * s1 + s2 * s2 - dCoeff * s1 * s2;
        if (dPower > dBestPower)
            dBestPower = dPower, dBest = dHz;
    }
    return dBest;
}

double Rms(const std::vector<int16_t>& samples)
{
    double dSum = 0.0;
    for (int16_t v : samples)
        dSum += double(v) * v;
    return samples.empty() ? 0.0 : std::sqrt(dSum / samples.size());
}
} // namespace

TEST(SteamLobby, VoiceTravelsAtItsRateAndLevelAndANoSpeakerNeitherHearsNorIsHeardWhileOthersAre)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    // The rate is counted over all the time A could have spoken in: A's
    // side starts talking as its lobby opens, and on a loaded machine its
    // first datagrams can reach B's side with those of later seconds.
    const auto started = std::chrono::steady_clock::now();
    TwoSides sides("voice", true);
    ASSERT_NE(sides.uLobby, 0u) << sides.a.Output();
    ASSERT_TRUE(sides.Join()) << sides.a.Output();
    SteamRig& rig = *sides.rig;
    // A's two seconds of tone, as B is given them.
    std::vector<int16_t> heard;
    ASSERT_TRUE(WaitUntil(
        [&] {
            heard.clear();
            for (const Handle<DataPageImpl>& page : PagesOf(rig, "ConfabVoiceData"))
                if (page->MustGetUint64("RivalCode") == sides.uA)
                {
                    const XtsVector<char> bytes = page->MustGetBuffer("VoiceData");
                    if (bytes.GetTailSize() < 2)
                        continue;
                    const size_t uOld = heard.size();
                    heard.resize(uOld + bytes.GetTailSize() / 2);
                    std::memcpy(heard.data() + uOld, bytes.Begin(), (bytes.GetTailSize() / 2) * 2);
                }
            return heard.size() >= 16000;
        },
        15000))
        << heard.size();
    // The tone's middle second, clear of the edges.
    const std::vector<int16_t> middle(heard.begin() + 1000, heard.begin() + 1000 + 8000);
    EXPECT_NEAR(StrongestHz(middle, 11025.0, 100.0, 2000.0), 440.0, 10.0);
    const double dInputRms = 0.5 * 32767.0 / std::sqrt(2.0);
    EXPECT_NEAR(20.0 * std::log10(Rms(middle) / dInputRms), 0.0, 3.0);
    // At most ten voice datagrams a second.
    const uint32_t uPackets = Steam::GetClient()->GetPeers().GetReceivedCount(Steam::CSteamID(sides.uA), 3);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(uPackets, 0u);
    EXPECT_LE(uPackets, static_cast<uint32_t>(10.0 * dSeconds) + 1);

    // Carol joins: B's peers are A, then Carol.
    OtherSide carol;
    const std::string scriptsC = PlayerScripts(sides.dir.Path() / "c", sides.service, "carol", "Carol", {});
    ASSERT_TRUE(carol.Start("join", scriptsC, sides.dir.Path().string()));
    const uint64_t uCarol = ParseHex(carol.WaitLine("id"));
    ASSERT_TRUE(WaitUntil([&] { return PagesOf(rig, "ConfabInsertRival").size() >= 3; }, 15000)) << carol.Output();

    // B puts A on its no-speakers list and speaks itself: A's voice is no
    // longer given to B's game, and B sends A none, while Carol, after A
    // in B's list of peers, is sent B's voice.
    Handle<DataPageImpl> mute = rig.Page("ConfabVoiceUseSpeakers");
    mute->MustSetUint64("RivalCode", sides.uA);
    mute->MustSetBool("YesNo", false);
    rig.Send(mute);
    Handle<DataPageImpl> enable = rig.Page("ConfabVoiceEnable");
    enable->MustSetUint64("RivalCode", sides.uB);
    rig.Send(enable);
    Handle<DataPageImpl> mode = rig.Page("ConfabVoiceSetMicMode");
    mode->MustSetUint64("RivalCode", sides.uB);
    mode->MustSetSint32("MicMode", 0);
    rig.Send(mode);
    // The three pages take effect once B's own voice comes back to it; on a
    // loaded machine that can take longer than any fixed pause, so the test
    // waits for it, then watches a stretch in which A goes on speaking.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Handle<DataPageImpl>& page : PagesOf(rig, "ConfabVoiceData"))
                if (page->MustGetUint64("RivalCode") == sides.uB)
                    return true;
            return false;
        },
        15000))
        << "B never heard itself speak";
    rig.Drain();
    const size_t uFrom = rig.got.size();
    const uint32_t uBefore = Steam::GetClient()->GetPeers().GetReceivedCount(Steam::CSteamID(sides.uA), 3);
    ASSERT_TRUE(WaitUntil(
        [&] {
            // PagesOf pumps the rig, which takes the datagrams in.
            const bool bB = !PagesOf(rig, "ConfabVoiceData", uFrom).empty();
            return bB && Steam::GetClient()->GetPeers().GetReceivedCount(Steam::CSteamID(sides.uA), 3) > uBefore + 2;
        },
        15000))
        << "A stopped speaking, or B did";
    bool bHeardA = false, bHeardSelf = false;
    for (const Handle<DataPageImpl>& page : PagesOf(rig, "ConfabVoiceData", uFrom))
    {
        bHeardA |= page->MustGetUint64("RivalCode") == sides.uA;
        bHeardSelf |= page->MustGetUint64("RivalCode") == sides.uB;
    }
    EXPECT_FALSE(bHeardA);
    EXPECT_TRUE(bHeardSelf) << "B speaks";
    EXPECT_GT(Steam::GetClient()->GetPeers().GetReceivedCount(Steam::CSteamID(sides.uA), 3), uBefore) << "A speaks on";
    EXPECT_EQ(Steam::GetClient()->GetPeers().GetSentCount(Steam::CSteamID(sides.uA), 3), 0u);
    EXPECT_GT(Steam::GetClient()->GetPeers().GetSentCount(Steam::CSteamID(uCarol), 3), 0u);
}
