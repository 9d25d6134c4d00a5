// What the online target takes from outside, case by case: datagrams and
// voice packets from peers, lobby data written by other players ("_Blob",
// the counts, a previous host's reservations), the service's answers to
// the poll and the list, and the lobby scripts' own rules (who may join,
// what a search lets through, how much a list answers). Each forged or oversized input is dropped or
// read within its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "platform/audio/XVoiceCodec.h"
#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceReply.h"
#include "support/AssertCatcher.h"
#include "support/CipherStart.h"
#include "support/OnlineService.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyBlob.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyScripts.h"
#include "xplatform/Targ/Mswin/Steam/SteamPeers.h"
#include "xplatform/Targ/Mswin/Steam/SteamVoice.h"

using namespace XPlatform;

namespace SteamLobbyInput
{
constexpr uint32_t kLoopback = 0x7F000001u;
const Steam::CSteamID kSelf(0x0100000000000001ull);
const Steam::CSteamID kAlice(0x0100000000000002ull);
const Steam::CSteamID kBob(0x0100000000000003ull);
const Steam::CSteamID kStranger(0x0100000000000009ull);

std::vector<uint8_t> PeerDatagram(Steam::CSteamID from, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(from.ConvertToUint64() >> (8 * i));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// The callbacks a peer part posts.
struct Posted
{
    std::vector<int32_t> ids;
    std::vector<uint64_t> remotes;
};

Steam::PeerClient MakePeers(Posted& posted)
{
    // Alice at port 4000, Bob at 4001, both on this machine.
    return Steam::PeerClient(
        kSelf,
        [](Steam::CSteamID member, uint32_t* puIp, uint16_t* puPort) {
            if (member != kAlice && member != kBob)
                return false;
            *puIp = kLoopback;
            *puPort = member == kAlice ? 4000 : 4001;
            return true;
        },
        nullptr,
        [&posted](int32_t iCallback, const void* pData, size_t) {
            posted.ids.push_back(iCallback);
            Steam::CSteamID remote;
            if (iCallback == Steam::P2PSessionRequest_t::k_iCallback)
                remote = static_cast<const Steam::P2PSessionRequest_t*>(pData)->m_Remote;
            else if (iCallback == Steam::P2PSessionConnectFail_t::k_iCallback)
                remote = static_cast<const Steam::P2PSessionConnectFail_t*>(pData)->m_Remote;
            posted.remotes.push_back(remote.ConvertToUint64());
        });
}

// A reply from the bytes of the service's protocol.
XServiceReplyPtr Reply(const std::string& resp)
{
    XServiceReader reader;
    EXPECT_TRUE(reader.Feed(resp.data(), resp.size()));
    XServiceReplyPtr reply;
    EXPECT_EQ(reader.Next(reply), XServiceReader::kReply) << resp;
    return reply;
}
std::string Bulk(const std::string& text)
{
    return "$" + std::to_string(text.size()) + "\r\n" + text + "\r\n";
}
std::string Array(uint32_t uCount)
{
    return "*" + std::to_string(uCount) + "\r\n";
}
std::string Int(int64_t n)
{
    return ":" + std::to_string(n) + "\r\n";
}
} // namespace SteamLobbyInput

using namespace SteamLobbyInput;

TEST(SteamPeerIntake, OnlyAMembersOwnEndpointIsHeardAndHoldingIsBounded)
{
    Posted posted;
    Steam::PeerClient peers = MakePeers(posted);
    const std::vector<uint8_t> sync = {0, 1, 2, 3};
    struct Case
    {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        uint16_t uPort;
        bool bHeld;
    };
    std::vector<uint8_t> tooLong = PeerDatagram(kAlice, std::vector<uint8_t>(Steam::PeerClient::kMaxPayload + 1, 2));
    const Case cases[] = {
        {"a member from its own endpoint", PeerDatagram(kAlice, sync), 4000, true},
        {"naming a member, from a third endpoint", PeerDatagram(kAlice, sync), 4002, false},
        {"naming a member, from another member's endpoint", PeerDatagram(kAlice, sync), 4001, false},
        {"naming no member", PeerDatagram(kStranger, sync), 4000, false},
        {"naming this machine", PeerDatagram(kSelf, sync), 4000, false},
        {"naming a lobby", PeerDatagram(Steam::CSteamID(0x0200000000000001ull), sync), 4000, false},
        {"only the identity", PeerDatagram(kAlice, {}), 4000, false},
        {"longer than the largest", tooLong, 4000, false},
    };
    uint32_t uHeld = 0;
    for (const Case& c : cases)
    {
        const uint32_t uDropped = peers.GetDroppedCount();
        peers.Intake(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), kLoopback, c.uPort, 1000);
        EXPECT_EQ(peers.GetDroppedCount(), uDropped + (c.bHeld ? 0 : 1)) << c.pszWhat;
        uHeld += c.bHeld ? 1 : 0;
    }
    // One session request, for Alice; nothing is readable before it is
    // accepted.
    EXPECT_EQ(posted.ids, std::vector<int32_t>{Steam::P2PSessionRequest_t::k_iCallback});
    EXPECT_EQ(posted.remotes, std::vector<uint64_t>{kAlice.ConvertToUint64()});
    uint8_t aBuffer[Steam::PeerClient::kMaxPayload];
    uint32_t uSize = 0;
    Steam::CSteamID from;
    EXPECT_FALSE(peers.Read(aBuffer, sizeof(aBuffer), &uSize, &from));

    // At most 64 held: the 65th is dropped.
    for (uint32_t i = uHeld; i < Steam::PeerClient::kMaxHeld + 1; ++i)
    {
        const std::vector<uint8_t> data = PeerDatagram(kAlice, {2, static_cast<uint8_t>(i)});
        peers.Intake(data.data(), static_cast<uint32_t>(data.size()), kLoopback, 4000, 1000);
    }
    const uint32_t uDropped = peers.GetDroppedCount();
    ASSERT_TRUE(peers.Accept(kAlice));
    uint32_t uRead = 0;
    while (peers.Read(aBuffer, sizeof(aBuffer), &uSize, &from))
    {
        EXPECT_EQ(from, kAlice);
        ++uRead;
    }
    EXPECT_EQ(uRead, Steam::PeerClient::kMaxHeld);
    EXPECT_EQ(uDropped, 8u);

    // Bob's packets wait at most 10 s; then they go, and his next packet
    // asks again.
    const std::vector<uint8_t> bob = PeerDatagram(kBob, sync);
    peers.Intake(bob.data(), static_cast<uint32_t>(bob.size()), kLoopback, 4001, 2000);
    peers.Pump(2000 + Steam::PeerClient::kHoldMs + 1);
    EXPECT_EQ(peers.GetDroppedCount(), uDropped + 1);
    peers.Intake(bob.data(), static_cast<uint32_t>(bob.size()), kLoopback, 4001, 20000);
    EXPECT_EQ(std::count(posted.ids.begin(), posted.ids.end(), Steam::P2PSessionRequest_t::k_iCallback), 3);
}

TEST(SteamPeerIntake, AVoicePacketSpeaksOnlyForTheTransportsSender)
{
    std::vector<uint8_t> packet = {3};
    for (int i = 0; i < 8; ++i)
        packet.push_back(static_cast<uint8_t>(kAlice.ConvertToUint64() >> (8 * i)));
    packet.push_back(0x55);
    EXPECT_TRUE(OnlineSteam::IsVoiceFrom(kAlice, packet.data(), static_cast<uint32_t>(packet.size())));
    // Alice's transport carrying a packet that names Bob: Bob would be heard
    // (and his mute passed over).
    EXPECT_FALSE(OnlineSteam::IsVoiceFrom(kBob, packet.data(), static_cast<uint32_t>(packet.size())));
    EXPECT_FALSE(OnlineSteam::IsVoiceFrom(kAlice, packet.data(), 8));
    packet[0] = 2;
    EXPECT_FALSE(OnlineSteam::IsVoiceFrom(kAlice, packet.data(), static_cast<uint32_t>(packet.size())));
}

TEST(SteamVoice, DecompressChecksEveryLengthAndTheRoomLeft)
{
    Steam::VoiceClient voice("");
    // Half a second of tone, coded as the sender codes it.
    XVoiceEncoder encoder;
    std::vector<uint8_t> frames;
    for (uint32_t f = 0; f < 25; ++f)
    {
        int16_t aFrame[XVoiceEncoder::kFrameSamples];
        for (uint32_t i = 0; i < XVoiceEncoder::kFrameSamples; ++i)
            aFrame[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * (f * 320 + i) / 16000.0));
        uint8_t aPacket[XVoiceDecoder::kMaxPacket];
        const uint32_t uBytes = encoder.Encode(aFrame, aPacket, sizeof(aPacket));
        ASSERT_GT(uBytes, 0u);
        frames.push_back(static_cast<uint8_t>(uBytes));
        frames.push_back(static_cast<uint8_t>(uBytes >> 8));
        frames.insert(frames.end(), aPacket, aPacket + uBytes);
    }
    std::vector<uint8_t> out(22050);
    uint32_t uWritten = 0;
    struct Case
    {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        uint32_t uRoom;
        int32_t nResult;
    };
    std::vector<uint8_t> pastEnd = frames;
    pastEnd[0] = static_cast<uint8_t>(pastEnd[0] + 200);
    std::vector<uint8_t> overLong = {0xFF, 0x04};
    overLong.resize(2 + 1276, 0);
    std::vector<uint8_t> halfLength = {5};
    std::vector<uint8_t> zero = {0, 0, 1};
    const Case cases[] = {
        {"a length past the bytes left", pastEnd, 22050, Steam::k_EVoiceResultDataCorrupted},
        {"a length over the longest packet", overLong, 22050, Steam::k_EVoiceResultDataCorrupted},
        {"half a length", halfLength, 22050, Steam::k_EVoiceResultDataCorrupted},
        {"a frame of no bytes", zero, 22050, Steam::k_EVoiceResultDataCorrupted},
        {"too little room", frames, 2000, Steam::k_EVoiceResultBufferTooSmall},
        {"whole frames", frames, 22050, Steam::k_EVoiceResultOK},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(voice.Decompress(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), out.data(), c.uRoom,
                                   &uWritten, 11025),
                  c.nResult)
            << c.pszWhat;
        if (c.nResult != Steam::k_EVoiceResultOK)
        {
            EXPECT_EQ(uWritten, 0u) << c.pszWhat;
        }
    }
    // Half a second at 11,025 samples a second, less the resampler's delay
    // (some 50 ms still inside it, given out with the next packet).
    EXPECT_GT(uWritten, 2u * 11025 / 2 - 1400);
    EXPECT_LE(uWritten, 2u * 11025 / 2);
    // Not recording: no voice to take.
    EXPECT_EQ(voice.GetVoice(out.data(), 1191, &uWritten), Steam::k_EVoiceResultNotRecording);
}

TEST(SteamLobbyData, ABlobIsDecodedOnlyWhenWellFormedAndACountOnlyAsFarAsItIsANumber)
{
    ScriptsRoot root(QOR_PLATFORM_SCRIPTS_DIR);
    Handle<MatronImpl> matron(new MatronImpl);
    matron->SetFileName("scripts:/AppletConfig.txt");
    matron->Open();
    for (int i = 0; i < 200 && matron->GetResult() == kResult_Pending; ++i)
        matron->Pump();
    ASSERT_EQ(matron->GetResult(), kResult_Running);
    DataDictImpl* pDict = matron->GetDataDict().Get();
    Handle<DataPageImpl> page = pDict->CreatePage("MatchData");
    page->MustSetText("HostName", "Alice");
    std::string blob;
    ASSERT_TRUE(EncodeLobbyBlob(pDict, page, &blob));
    ASSERT_TRUE(DecodeLobbyBlob(pDict, blob));
    std::string lower = blob;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case
    {
        const char* pszWhat;
        std::string text;
    };
    const Case cases[] = {
        {"odd length", blob.substr(0, blob.size() - 1)},
        {"lower case", lower},
        {"2,050 characters", std::string(2050, 'A')},
        {"not hexadecimal", std::string(blob.size(), 'G')},
        {"well-formed hexadecimal of garbage", std::string(64, 'F')},
        {"a page and bytes after it", blob + "00"},
        {"empty", ""},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeLobbyBlob(pDict, c.text)) << c.pszWhat;
    // A page too large for its blob is not written.
    Handle<DataPageImpl> huge = pDict->CreatePage("MatchData");
    huge->MustSetText("HostName", std::string(1500, 'x').c_str());
    EXPECT_FALSE(EncodeLobbyBlob(pDict, huge, &blob));

    // Counts written by another player.
    const std::pair<const char*, int32_t> counts[] = {
        {"abc", 0}, {"", 0}, {"12abc", 12}, {"-5", -5}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const auto& [pszText, nValue] : counts)
        EXPECT_EQ(OnlineSteam::ReadCount(pszText), nValue) << pszText;
    // Values a search compares, as unsigned 32-bit.
    const std::pair<const char*, int64_t> numbers[] = {{"7", 7},
                                                       {"4294967295", 4294967295ll},
                                                       {"-1", 4294967295ll},
                                                       {"0x1E6B6C93", 0x1E6B6C93ll},
                                                       {"0xFFFFFFFF", 4294967295ll},
                                                       {"4294967296", -1},
                                                       {"0x123456789", -1},
                                                       {"0x", -1},
                                                       {"abc", -1},
                                                       {"", -1}};
    for (const auto& [pszText, nValue] : numbers)
    {
        uint32_t uValue = 0;
        EXPECT_EQ(Steam::ParseLobbyNumber(pszText, &uValue), nValue >= 0) << pszText;
        if (nValue >= 0)
        {
            EXPECT_EQ(uValue, static_cast<uint32_t>(nValue)) << pszText;
        }
    }
    // The matron ends once its worker has: waited for (a minute at most),
    // not counted in pumps, which a loaded machine runs through before the
    // worker is done.
    matron->Kill();
    EXPECT_TRUE(SteamTest::WaitUntil(
        [&] {
            matron->Pump();
            return matron->IsEnded();
        },
        60000));
}

TEST(SteamLobbyReplies, PollAndListAnswersOutsideTheirBoundsAreRefusedWhole)
{
    const std::string lobby = "0200000000000005", alice = "0100000000000002";
    // A well-formed poll: in, with one member, data and one event.
    const std::string good = Array(11) + Bulk("in") + Bulk(alice) + Array(2) + Bulk(alice) + Bulk("udp:127.0.0.1:4000") +
                             Int(3) + Int(1) + Array(2) + Bulk("_NumSlots") + Bulk("4") + Array(1) + Array(2) +
                             Bulk("1-1") + Array(6) + Bulk("kind") + Bulk("member") + Bulk("member") + Bulk(alice) +
                             Bulk("state") + Bulk("1") + Bulk("2") + Bulk("4") + Bulk("1") + Array(0);
    Steam::LobbyPoll poll;
    std::vector<Steam::InboxEntry> inbox;
    ASSERT_TRUE(Steam::ReadLobbyPoll(*Reply(good), 16, &poll, &inbox));
    EXPECT_TRUE(poll.bIn);
    ASSERT_EQ(poll.members.size(), 1u);
    EXPECT_EQ(poll.members[0].uPort, 4000);
    EXPECT_EQ(poll.data.size(), 1u);
    ASSERT_EQ(poll.events.size(), 1u);
    EXPECT_EQ(poll.events[0].uState, 1u);
    EXPECT_EQ(poll.lastEvent, "1-1");

    struct Case
    {
        const char* pszWhat;
        std::string resp;
    };
    const std::string big(8193, 'v');
    const Case polls[] = {
        {"an owner that is no identity",
         Array(11) + Bulk("in") + Bulk("nobody") + Array(0) + Int(0) + Int(0) + Array(0) + Array(0) + Bulk("2") +
             Bulk("4") + Bulk("1") + Array(0)},
        {"a value over 8,192 bytes",
         Array(11) + Bulk("in") + Bulk(alice) + Array(0) + Int(0) + Int(1) + Array(2) + Bulk("k") + Bulk(big) +
             Array(0) + Bulk("2") + Bulk("4") + Bulk("1") + Array(0)},
        {"a member list of odd length",
         Array(11) + Bulk("in") + Bulk(alice) + Array(1) + Bulk(alice) + Int(0) + Int(0) + Array(0) + Array(0) +
             Bulk("2") + Bulk("4") + Bulk("1") + Array(0)},
        {"a type outside 0 to 3",
         Array(11) + Bulk("in") + Bulk(alice) + Array(0) + Int(0) + Int(0) + Array(0) + Array(0) + Bulk("9") +
             Bulk("4") + Bulk("1") + Array(0)},
        {"a gone answer without its state", Array(3) + Bulk("gone") + Bulk("x") + Array(0)},
        {"no inbox", Array(2) + Bulk("gone") + Int(8)},
        {"not an array", Bulk("in")},
    };
    for (const Case& c : polls)
        EXPECT_FALSE(Steam::ReadLobbyPoll(*Reply(c.resp), 16, &poll, &inbox)) << c.pszWhat;
    // A member whose endpoint is not one stays a member nobody reaches.
    const std::string odd = Array(11) + Bulk("in") + Bulk(alice) + Array(2) + Bulk(alice) + Bulk("tcp:1.2.3.4:5") +
                            Int(0) + Int(0) + Array(0) + Array(0) + Bulk("2") + Bulk("4") + Bulk("1") + Array(0);
    ASSERT_TRUE(Steam::ReadLobbyPoll(*Reply(odd), 16, &poll, &inbox));
    EXPECT_EQ(poll.members.at(0).uPort, 0);

    std::vector<Steam::ListedLobby> lobbies;
    ASSERT_TRUE(Steam::ReadLobbyList(*Reply(Array(1) + Array(2) + Bulk(lobby) + Array(2) + Bulk("_Blob") + Bulk("AB")),
                                     &lobbies));
    ASSERT_EQ(lobbies.size(), 1u);
    std::string many = Array(51);
    for (int i = 0; i < 51; ++i)
        many += Array(2) + Bulk(lobby) + Array(0);
    const Case lists[] = {
        {"51 lobbies", many},
        {"a user's identity for a lobby", Array(1) + Array(2) + Bulk(alice) + Array(0)},
        {"an empty key", Array(1) + Array(2) + Bulk(lobby) + Array(2) + Bulk("") + Bulk("v")},
        {"a key over 255 bytes", Array(1) + Array(2) + Bulk(lobby) + Array(2) + Bulk(std::string(256, 'k')) + Bulk("v")},
    };
    for (const Case& c : lists)
        EXPECT_FALSE(Steam::ReadLobbyList(*Reply(c.resp), &lobbies)) << c.pszWhat;
}

namespace SteamLobbyInput
{
struct ScriptService
{
    ScriptService()
    {
        if (!TestOnlineService::IsInstalled())
            return;
        EXPECT_TRUE(service.Start());
        EXPECT_TRUE(ConnectAsAdmin(connection, service));
    }
    XServiceReplyPtr Run(const char* pszScript, const std::vector<std::string>& args)
    {
        std::vector<std::string> command = {"EVAL", std::string(Steam::LobbyScripts::kCommon) + pszScript, "0", "qor"};
        command.insert(command.end(), args.begin(), args.end());
        return connection.Call(command, 10000);
    }
    void Alive(const std::string& user)
    {
        connection.Call({"SET", "qor:alive:" + user, "x", "PX", "60000"});
    }
    std::string Create(const std::string& owner, int nType, int nLimit)
    {
        XServiceReplyPtr made = Run(Steam::LobbyScripts::kCreate, {owner, std::to_string(nType), std::to_string(nLimit)});
        return made ? std::string(made->At(1).Text()) : std::string();
    }
    TestOnlineService service;
    XServiceConnection connection;
};
} // namespace SteamLobbyInput

TEST(SteamLobbyScripts, WhoMayJoinWhichLobby)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    ScriptService s;
    const std::string owner = "0100000000000010", friendOf = "0100000000000011", other = "0100000000000012";
    for (const std::string& user : {owner, friendOf, other})
        s.Alive(user);
    s.connection.Call({"SADD", "qor:friends:" + owner, friendOf});
    const std::string priv = s.Create(owner, 0, 4), friends = s.Create(owner, 1, 4), pub = s.Create(owner, 2, 2);
    const std::string closed = s.Create(owner, 2, 4);
    s.Run(Steam::LobbyScripts::kSetJoinable, {owner, closed, "0"});
    struct Case
    {
        const char* pszWhat;
        std::string user, lobby;
        int64_t nAnswer;
    };
    const Case cases[] = {
        {"no such lobby", other, "0200000000000099", 2},
        {"private, uninvited", other, priv, 3},
        {"friends only, not a friend", other, friends, 3},
        {"friends only, a friend", friendOf, friends, 1},
        {"not joinable", other, closed, 3},
        {"public", other, pub, 1},
        {"public and full", friendOf, pub, 4},
        {"an identity that is none", "nobody", pub, 2},
    };
    for (const Case& c : cases)
    {
        XServiceReplyPtr answer = s.Run(Steam::LobbyScripts::kJoin, {c.user, c.lobby});
        ASSERT_TRUE(answer) << c.pszWhat;
        EXPECT_EQ(answer->At(0).nInteger, c.nAnswer) << c.pszWhat;
    }
    // An invite lets the uninvited in.
    s.Run(Steam::LobbyScripts::kInvite, {owner, priv, "Owner"});
    EXPECT_EQ(s.Run(Steam::LobbyScripts::kJoin, {friendOf, priv})->At(0).nInteger, 1);
    XServiceReplyPtr inbox = s.connection.Call({"XLEN", "qor:inbox:" + friendOf});
    EXPECT_EQ(inbox->nInteger, 1);

    // The owner leaves: the highest identity left owns the lobby; the last
    // one out deletes it.
    s.Run(Steam::LobbyScripts::kLeave, {owner, pub});
    EXPECT_EQ(s.connection.Call({"HGET", "qor:lobby:" + pub, "owner"})->Text(), other);
    s.Run(Steam::LobbyScripts::kLeave, {other, pub});
    EXPECT_EQ(s.connection.Call({"EXISTS", "qor:lobby:" + pub})->nInteger, 0);
    EXPECT_EQ(s.connection.Call({"SISMEMBER", "qor:lobbies", pub})->nInteger, 0);
    // A member whose liveness expired is swept by the next join.
    s.connection.Call({"DEL", "qor:alive:" + owner});
    s.Run(Steam::LobbyScripts::kJoin, {other, friends});
    EXPECT_EQ(s.connection.Call({"HGET", "qor:lobby:" + friends, "owner"})->Text(), friendOf);
    // Only the owner writes data, within the caps.
    EXPECT_EQ(s.Run(Steam::LobbyScripts::kSetData, {other, friends, "k", "v"})->nInteger, 0);
    EXPECT_EQ(s.Run(Steam::LobbyScripts::kSetData, {friendOf, friends, "k", std::string(8193, 'v')})->nInteger, 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s.Run(Steam::LobbyScripts::kSetData, {friendOf, friends, "k" + std::to_string(i), "v"})->nInteger, 1);
    EXPECT_EQ(s.Run(Steam::LobbyScripts::kSetData, {friendOf, friends, "one too many", "v"})->nInteger, 0);
}

TEST(SteamLobbyScripts, AListFiltersBothSidesAsUnsignedAndStopsBeforeAMegabyte)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    ScriptService s;
    const std::string owner = "0100000000000020";
    s.Alive(owner);
    // One lobby per way of writing the value 4294967295 and 10, and one
    // whose value is no number.
    const std::pair<const char*, const char*> values[] = {
        {"-1", "10"}, {"4294967295", "0x0000000A"}, {"0xFFFFFFFF", "9"}, {"abc", "10"}};
    std::vector<std::string> made;
    for (const auto& [pszFirst, pszSecond] : values)
    {
        made.push_back(s.Create(owner, 2, 4));
        s.Run(Steam::LobbyScripts::kSetData, {owner, made.back(), "_Version", pszFirst});
        s.Run(Steam::LobbyScripts::kSetData, {owner, made.back(), "0x1E6B6C93", pszSecond});
    }
    auto Listed = [&](const std::vector<std::string>& filters) {
        std::vector<std::string> args = {"50", "1000000"};
        args.insert(args.end(), filters.begin(), filters.end());
        XServiceReplyPtr reply = s.Run(Steam::LobbyScripts::kList, args);
        std::vector<Steam::ListedLobby> lobbies;
        EXPECT_TRUE(reply && Steam::ReadLobbyList(*reply, &lobbies));
        std::vector<std::string> ids;
        for (const Steam::ListedLobby& lobby : lobbies)
            ids.push_back(Steam::Client::FormatId(lobby.id.ConvertToUint64()));
        return ids;
    };
    EXPECT_EQ(Listed({"_Version", "4294967295", "0"}), (std::vector<std::string>{made[0], made[1], made[2]}));
    EXPECT_EQ(Listed({"0x1E6B6C93", "10", "0"}), (std::vector<std::string>{made[0], made[1], made[3]}));
    EXPECT_EQ(Listed({"0x1E6B6C93", "9", "-2"}), (std::vector<std::string>{made[2]}));
    EXPECT_EQ(Listed({"0x1E6B6C93", "9", "1"}), (std::vector<std::string>{made[0], made[1], made[3]}));
    EXPECT_EQ(Listed({"_Version", "1", "3"}), (std::vector<std::string>{made[0], made[1], made[2]}))
        << "a value that is no number fails even !=";
    // An owner gone takes its lobbies off the list.
    s.connection.Call({"DEL", "qor:alive:" + owner});
    EXPECT_TRUE(Listed({}).empty());

    // 50 lobbies each holding 64 values of 8 KB: the answer stops before a
    // megabyte and is read within the reply's bounds.
    const std::string big = "0100000000000021";
    s.Alive(big);
    const std::string value(8192, 'x');
    for (int l = 0; l < 50; ++l)
    {
        const std::string lobby = s.Create(big, 3, 4);
        for (int k = 0; k < 64; ++k)
            s.Run(Steam::LobbyScripts::kSetData, {big, lobby, "key" + std::to_string(k), value});
    }
    XServiceReplyPtr reply = s.Run(Steam::LobbyScripts::kList, {"50", std::to_string(Steam::LobbyClient::kListBudget)});
    ASSERT_TRUE(reply);
    std::vector<Steam::ListedLobby> lobbies;
    ASSERT_TRUE(Steam::ReadLobbyList(*reply, &lobbies));
    EXPECT_EQ(lobbies.size(), 1u) << "each lobby's data is half a megabyte";
    ASSERT_FALSE(lobbies.empty());
    EXPECT_EQ(lobbies[0].data.size(), 64u);
}

// A host that took its lobby over starts its reserved counts again at 0,
// but a reservation the previous host made stays in the lobby's data as
// the player's slot type. A reset of that reservation, or that player's
// arrival, then takes from a count of 0: it is reported and the count
// stays "0". A "-1" there would let this host, and every host after it,
// grant a reservation with no slot open.
TEST(SteamLobbySlots, ATakeFromAReservedCountOfZeroIsReportedAndTheCountStaysZero)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    SteamTest::HandRig rig(SteamTest::SteamScripts(dir.Path(), service, "bob", "Bob"));
    // The session hands the target its pages through the switch (the way
    // to the host among them): the switch leads to the target while the
    // test runs, and lets go of it before the rig ends.
    struct Wired
    {
        explicit Wired(SteamTest::HandRig& r) : rig(r) { rig.sw->SetTarget(rig.target.Get()); }
        ~Wired()
        {
            // Letting go of a target is reported, and meant here.
            AssertCatcher letGo;
            rig.sw->SetTarget(nullptr);
        }
        SteamTest::HandRig& rig;
    } wired(rig);
    // Signed in through the bridge, as the game does: the target knows its
    // own identity from then on. The session's sockets encipher by class.
    QorStartCiphersOnce();
    ASSERT_TRUE(rig.Despatch(rig.Page("BridgeOpenReq")));
    const Handle<DataPageImpl> login = rig.TickFor("BridgeInsertLogin");
    ASSERT_TRUE(login);
    const uint64_t uSelf = login->MustGetUint64("LoginCode");
    ASSERT_EQ(uSelf, rig.User());

    XServiceConnection direct;
    ASSERT_TRUE(ConnectAsAdmin(direct, service));
    auto Run = [&](const char* pszScript, const std::vector<std::string>& args) {
        std::vector<std::string> command = {"EVAL", std::string(Steam::LobbyScripts::kCommon) + pszScript, "0", "qor"};
        command.insert(command.end(), args.begin(), args.end());
        return direct.Call(command);
    };
    auto SlotKey = [](uint64_t uRival) {
        char aKey[40];
        std::snprintf(aKey, sizeof(aKey), "0x%.8X%.8X_SlotType", static_cast<uint32_t>(uRival >> 32),
                      static_cast<uint32_t>(uRival));
        return std::string(aKey);
    };

    // The previous host's public lobby of 2 public and 2 private slots,
    // all four reserved: its data as that host wrote it.
    const std::string host = "0100000000000100";
    direct.Call({"SET", "qor:alive:" + host, "x", "PX", "60000"});
    direct.Call({"HSET", "qor:user:" + host, "name", "Host", "endpoint", "udp:127.0.0.1:9"});
    XServiceReplyPtr made = Run(Steam::LobbyScripts::kCreate, {host, "2", "4"});
    ASSERT_TRUE(made && made->At(0).nInteger == 1);
    const std::string id(made->At(1).Text());
    const Steam::CSteamID lobby(std::stoull(id, nullptr, 16));
    const uint64_t uRivals[] = {0x0100000000000051ull, 0x0100000000000052ull, 0x0100000000000053ull,
                                0x0100000000000054ull};
    const std::vector<std::pair<std::string, std::string>> data = {
        {"_NumSlots", "4"},
        {"_PubSlots", "2"},
        {"_PrivateSlots", "2"},
        {"_OpenPubSlots", "2"},
        {"_OpenPrivateSlots", "2"},
        {"_ReservedPubSlots", "2"},
        {"_ReservedPrivateSlots", "2"},
        {SlotKey(uRivals[0]), "ReservedPublic"},
        {SlotKey(uRivals[1]), "ReservedPrivate"},
        {SlotKey(uRivals[2]), "ReservedPublic"},
        {SlotKey(uRivals[3]), "ReservedPrivate"},
    };
    for (const auto& [key, value] : data)
        ASSERT_EQ(Run(Steam::LobbyScripts::kSetData, {host, id, key, value})->nInteger, 1) << key;

    // This player joins it and its session begins; then the host leaves,
    // and this player takes the lobby over.
    Handle<DataPageImpl> open = rig.Page("ConfabOpenReq");
    open->MustSetUint64("ConfabCode", lobby.ConvertToUint64());
    open->MustSetPage("TargetMatchData", rig.Page("TargetMatchData"));
    open->MustSetBool("UsingInvite", false);
    open->MustSetVector("GamerList", HandleVector<ObjectImpl>());
    ASSERT_TRUE(rig.Despatch(open));
    Steam::ISteamMatchmaking* pMatchmaking = Steam::SteamMatchmaking();
    ASSERT_NE(pMatchmaking, nullptr);
    auto Cached = [&](const std::string& key) { return std::string(pMatchmaking->GetLobbyData(lobby, key.c_str())); };
    ASSERT_TRUE(SteamTest::WaitUntil([&] {
        rig.Tick();
        rig.Posted();
        return rig.Online()->GetConfab() && Cached(SlotKey(uRivals[3])) == "ReservedPrivate";
    }, 15000));
    Run(Steam::LobbyScripts::kLeave, {host, id});
    ASSERT_TRUE(SteamTest::WaitUntil([&] {
        rig.Tick();
        rig.Posted();
        return rig.Online()->GetOwnerId().ConvertToUint64() == uSelf;
    }, 15000));
    ASSERT_EQ(Cached("_ReservedPubSlots"), "0");
    ASSERT_EQ(Cached("_ReservedPrivateSlots"), "0");
    ASSERT_EQ(Cached(SlotKey(uRivals[0])), "ReservedPublic");
    const std::string openPub = Cached("_OpenPubSlots"), openPri = Cached("_OpenPrivateSlots");

    auto Stored = [&](const std::string& key) {
        XServiceReplyPtr reply = direct.Call({"HGET", "qor:lobby:" + id + ":data", key});
        return reply ? std::string(reply->Text()) : std::string();
    };
    // Every way a count is taken from. The arrivals come last: the slot
    // type each writes after its count is the sign that every write before
    // it has reached the service.
    struct Case
    {
        const char* pszWhat;
        const char* pszForm;
        bool bInvited;
        const char* pszCount;
        const char* pszThen;
    };
    const Case cases[] = {
        {"a public reservation reset", "ConfabReservationRst", false, "_ReservedPubSlots", ""},
        {"a private reservation reset", "ConfabReservationRst", true, "_ReservedPrivateSlots", ""},
        {"a public reservation's arrival", "TargetInsertRival", false, "_ReservedPubSlots", "Public"},
        {"a private reservation's arrival", "TargetInsertRival", true, "_ReservedPrivateSlots", "Private"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pszWhat);
        const std::string key = SlotKey(uRivals[i]);
        Handle<DataPageImpl> page = rig.Page(c.pszForm);
        page->MustSetUint64("RivalCode", uRivals[i]);
        if (std::string(c.pszForm) == "TargetInsertRival")
            page->MustSetBool("Invited", c.bInvited);
        AssertCatcher reports;
        ASSERT_TRUE(rig.Despatch(page));
        EXPECT_EQ(reports.Count(), 1u);
        EXPECT_TRUE(reports.Saw("GetLobbyDataAsInt(item) > 0"));
        EXPECT_EQ(Cached(c.pszCount), "0");
        EXPECT_EQ(Cached(key), c.pszThen);
    }
    EXPECT_TRUE(SteamTest::WaitUntil([&] {
        rig.Tick();
        rig.Posted();
        return Stored(SlotKey(uRivals[3])) == "Private";
    }, 15000));
    EXPECT_EQ(Stored("_ReservedPubSlots"), "0");
    EXPECT_EQ(Stored("_ReservedPrivateSlots"), "0");
    EXPECT_EQ(Stored(SlotKey(uRivals[0])), "");
    EXPECT_EQ(Stored(SlotKey(uRivals[1])), "");
    EXPECT_EQ(Stored(SlotKey(uRivals[2])), "Public");
    // The arrivals took their slots all the same.
    EXPECT_EQ(Stored("_OpenPubSlots"), std::to_string(std::stoi(openPub) - 1));
    EXPECT_EQ(Stored("_OpenPrivateSlots"), std::to_string(std::stoi(openPri) - 1));
}
