// The online service's peer sockets and voice: transports made for the
// session's devices, the packets read and handed to their sockets, the
// events that end a socket, the microphone's modes, and the voice pump
// that sends the local voice beside the transports and plays what peers
// send.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/PlatformEnums.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/LooperTarg.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SocketSteam.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
namespace
{
// First byte of a voice packet, which tells PumpPackets to keep it from the socket's transport.
constexpr uint8_t kVoicePacket = 3;
constexpr uint32_t kPacketBytes = 1200;
// One kind byte and the eight bytes of the sender's id. It leaves 1200 - 9 = 1191 bytes of a
// packet for the compressed voice.
constexpr uint32_t kVoiceHeader = 9;
constexpr uint32_t kVoiceSamplesRate = 11025;
// Steam decompresses voice to 16-bit mono samples, so at 11025 samples a second this buffer holds
// one second.
constexpr uint32_t kVoiceBufferBytes = 22050;
constexpr uint32_t kVoicePollMs = 100;


// Pending and running sockets count as alive; with any other result PumpPackets removes them.
bool IsAlive(const SocketTarg& socket)
{
    return socket.GetResult() == kResult_Pending || socket.GetResult() == kResult_Running;
}
} // namespace

// The pointer stays owned by m_Sockets and is good only until its entry is removed. A socket that
// has ended is still found until the next sweep, so callers who need a live one also ask IsAlive.
SocketSteam* OnlineSteam::FindSocket(Steam::CSteamID remote) const
{
    for (const Handle<SocketSteam>& socket : m_Sockets)
        if (socket->GetRemoteId() == remote)
            return socket.Get();
    return nullptr;
}

void OnlineSteam::Despatch_ConfabData(const DataPageImpl& page)
{
    if (!m_Confab)
        return;
    Handle<DataPageImpl> where;
    uint64_t uAddress = 0;
    // A page that names no address is passed over without a report.
    if (page.GetPage("TargetConfabData", where) != kResult_Success || !where ||
        where->GetUint64("ConfabAddr", uAddress) != kResult_Success)
        return;
    // The device is this machine itself, so its traffic loops back locally and needs no Steam
    // transport; the looper is not kept in m_Sockets either.
    if (uAddress == m_RivalID.ConvertToUint64())
    {
        Handle<SocketTarg> looper(new LooperTarg);
        m_Confab->InsertSocket(looper.Get());
        return;
    }
    // One transport per peer: a peer that opened one to this machine
    // already keeps it.
    const Steam::CSteamID remote(uAddress);
    // Packets are addressed to user ids, so an id of any other kind gets no transport.
    if (remote.GetKind() != Steam::CSteamID::kUser)
        return;
    // A socket that has ended does not stand in the way of a new one to the same peer.
    if (const SocketSteam* pSocket = FindSocket(remote); pSocket && IsAlive(*pSocket))
        return;
    Handle<SocketSteam> socket(new SocketSteam(remote));
    m_Sockets.push_back(socket);
    m_Confab->InsertSocket(socket.Get());
}

void OnlineSteam::PumpPackets()
{
    Steam::ISteamNetworking* pNetworking = Steam::SteamNetworking();
    uint8_t aPacket[kPacketBytes];
    uint32_t uSize = 0;
    Steam::CSteamID from;
    // The session is tested again on each turn, so reading stops once it is gone.
    while (pNetworking && m_Confab && pNetworking->ReadP2PPacket(aPacket, sizeof(aPacket), &uSize, &from, 0))
    {
        // An empty packet has no kind byte to look at.
        if (uSize == 0)
            continue;
        if (SocketSteam* pSocket = FindSocket(from))
        {
            // Voice travels beside the session's transport, so it must not reach the socket as
            // session data.
            if (aPacket[0] == kVoicePacket)
                ReceiveVoice(from, aPacket, uSize);
            else
                pSocket->OnDataRecv(aPacket, uSize, nullptr, 0);
            continue;
        }
        // A peer without a socket may only open one.
        if (aPacket[0] != kSocketKind_Sync)
            continue;
        Handle<SocketSteam> socket(new SocketSteam(from));
        m_Sockets.push_back(socket);
        m_Confab->InsertSocket(socket.Get());
        // The packet that opened the socket is handed on only if the socket is still pending after
        // its insertion; otherwise it is dropped.
        if (socket->GetResult() == kResult_Pending)
            socket->OnDataRecv(aPacket, uSize, nullptr, 0);
    }
    // Ended sockets are removed after the loop, so none disappears while one of its packets is
    // being handled.
    m_Sockets.erase(std::remove_if(m_Sockets.begin(), m_Sockets.end(),
                                   [](const Handle<SocketSteam>& socket) { return !IsAlive(*socket); }),
                    m_Sockets.end());
}

void OnlineSteam::OnP2PSessionRequest(Steam::P2PSessionRequest_t* pCallback)
{
    CheckThread();
    // Without a session, or once it is locked, the request is not accepted, so new peers cannot
    // connect to a locked match.
    if (!m_Confab || m_Confab->IsLocked())
        return;
    if (Steam::ISteamNetworking* pNetworking = Steam::SteamNetworking())
        pNetworking->AcceptP2PSessionWithUser(pCallback->m_Remote);
}

void OnlineSteam::OnP2PSessionConnectFail(Steam::P2PSessionConnectFail_t* pCallback)
{
    CheckThread();
    if (!m_Confab)
        return;
    // The socket is only ended here; the sweep in PumpPackets takes it out of the list.
    if (SocketSteam* pSocket = FindSocket(pCallback->m_Remote))
        pSocket->Kill(kResult_SocketShutdown);
}

void OnlineSteam::OnLobbyChatUpdate(Steam::LobbyChatUpdate_t* pCallback)
{
    CheckThread();
    // The bits are Steam's member changes for left, disconnected, kicked and banned. A member
    // entering (0x01) needs nothing here, because sockets are made from session data or a peer's
    // opening packet.
    if (!m_Confab || (pCallback->m_StateChange & (0x02 | 0x04 | 0x08 | 0x10)) == 0)
        return;
    if (SocketSteam* pSocket = FindSocket(Steam::CSteamID(pCallback->m_UserChanged)))
        pSocket->Kill(kResult_SocketShutdown);
}

// ---------------------------------------------------------------- voice

void OnlineSteam::Despatch_Voice(const DataPageImpl& page)
{
    // This form names the rival to hear or mute, so it is handled before the test below that
    // limits the other forms to the local rival.
    if (IsForm(page, kForm_ConfabVoiceUseSpeakers))
    {
        uint64_t uRival = 0;
        bool bYesNo = false;
        Check(page.GetUint64("RivalCode", uRival));
        Check(page.GetBool("YesNo", bYesNo));
        // Removing the rival first keeps it in the list at most once, however often the same
        // choice is sent.
        m_NoSpeakers.erase(std::remove(m_NoSpeakers.begin(), m_NoSpeakers.end(), uRival), m_NoSpeakers.end());
        if (!bYesNo)
            m_NoSpeakers.push_back(uRival);
        return;
    }
    uint64_t uRival = 0;
    Check(page.GetUint64("RivalCode", uRival));
    if (uRival != m_RivalID.ConvertToUint64())
        return;
    if (IsForm(page, kForm_ConfabVoiceEnable))
    {
        m_MicMode = kMicMode_AlwaysOff;
        // The largest value means no stop time: the current time can never be greater, so
        // PumpVoice does not end a push-to-talk on it.
        m_VoiceStopTime = 0xFFFFFFFFu;
        m_MicOffDelay = 0;
        m_MicButton = m_Transmit = m_Recording = false;
        if (Steam::ISteamUser* pUser = Steam::SteamUser())
            pUser->StopVoiceRecording();
    }
    else if (IsForm(page, kForm_ConfabVoiceSetMicMode))
    {
        Check(page.GetSint32("MicMode", m_MicMode));
        // A new mode takes effect at once from the button's present state: changing to
        // hold-to-mute with the button down stops sending. The toggled mode falls to the default
        // and keeps the present state.
        switch (m_MicMode)
        {
        case kMicMode_AlwaysOn:
            m_Transmit = true;
            break;
        case kMicMode_HoldToMute:
            m_Transmit = !m_MicButton;
            break;
        case kMicMode_HoldToTalk:
            m_Transmit = m_MicButton;
            break;
        case kMicMode_PushToTalk:
        case kMicMode_AlwaysOff:
            m_Transmit = false;
            break;
        default:
            break;
        }
    }
    else if (IsForm(page, kForm_ConfabVoiceSetMicOffDelay))
        Check(page.GetUint32("Milliseconds", m_MicOffDelay));
    else if (IsForm(page, kForm_ConfabVoiceActivateMicrophone))
    {
        bool bOn = false;
        Check(page.GetBool("OnOff", bOn));
        switch (m_MicMode)
        {
        case kMicMode_Toggled:
            // The toggle acts on release: the button was down and now is not.
            if (!bOn && m_MicButton)
                m_Transmit = !m_Transmit;
            break;
        case kMicMode_HoldToMute:
            m_Transmit = !bOn;
            break;
        case kMicMode_HoldToTalk:
            m_Transmit = bOn;
            break;
        case kMicMode_PushToTalk:
            // Only the press itself starts sending. The release changes nothing, since PumpVoice
            // ends it after a silence, and clearing the stop time keeps one left from an earlier
            // talk from ending this one before any voice arrives.
            if (bOn && !m_MicButton)
            {
                m_Transmit = true;
                m_VoiceStopTime = 0xFFFFFFFFu;
            }
            break;
        default:
            break;
        }
        // Stored last, because the cases above compare the new state with the previous one.
        m_MicButton = bOn;
    }
}

// Tells the target that a rival is speaking by posting a mode page and then a data page. The local
// rival is reported without samples, so its data page carries no "VoiceData".
void OnlineSteam::PostSpeaking(uint64_t uRival, const uint8_t* pSamples, uint32_t uBytes)
{
    Handle<DataPageImpl> mode = CreatePage("ConfabVoiceSetMicMode");
    Handle<DataPageImpl> data = CreatePage("ConfabVoiceData");
    if (!QOR_CHECK(mode && data, "DataForm != 0"))
        return;
    mode->MustSetUint64("RivalCode", uRival);
    mode->MustSetSint32("MicMode", 0);
    Post(mode);
    data->MustSetUint64("RivalCode", uRival);
    if (pSamples && uBytes)
    {
        XtsVector<char> samples;
        std::memcpy(samples.SetSize(uBytes), pSamples, uBytes);
        data->MustSetBuffer("VoiceData", samples);
    }
    Post(data);
}

void OnlineSteam::PumpVoice()
{
    const uint32_t uNow = QorGetMilliseconds();
    // The tick may come far more often than voice needs; this limits the work to about ten passes
    // a second.
    if (uNow < m_NextVoicePoll)
        return;
    m_NextVoicePoll = uNow + kVoicePollMs;
    Steam::ISteamUser* pUser = Steam::SteamUser();
    Steam::ISteamNetworking* pNetworking = Steam::SteamNetworking();
    Steam::ISteamFriends* pFriends = Steam::SteamFriends();
    if (!pUser)
        return;
    if (m_Transmit && !m_Recording)
    {
        m_Recording = true;
        pUser->StartVoiceRecording();
    }
    if (m_Recording)
    {
        uint8_t aPacket[kPacketBytes];
        uint32_t uVoice = 0;
        // Voice is written behind the space left for the header, so the packet can be sent without
        // copying it.
        const int32_t nResult = pUser->GetVoice(true, aPacket + kVoiceHeader, kPacketBytes - kVoiceHeader, &uVoice);
        if (nResult == 0 && uVoice > 0)
        {
            const uint64_t uSelf = m_RivalID.ConvertToUint64();
            aPacket[0] = kVoicePacket;
            // The id is written lowest byte first, in the order IsVoiceFrom reads it back.
            for (uint32_t i = 0; i < 8; ++i)
                aPacket[1 + i] = static_cast<uint8_t>(uSelf >> (8 * i));
            for (const Handle<SocketSteam>& socket : m_Sockets)
            {
                if (socket->GetResult() != kResult_Running)
                    continue;
                // A peer on the no-speakers list gets no voice; the peers
                // after it still do.
                const uint64_t uRemote = socket->GetRemoteId().ConvertToUint64();
                if (std::find(m_NoSpeakers.begin(), m_NoSpeakers.end(), uRemote) != m_NoSpeakers.end())
                    continue;
                // Send type 1 is Steam's unreliable sending without delay, which suits voice
                // because late sound is of no use. Channel 0 is the one PumpPackets reads.
                if (pNetworking)
                    pNetworking->SendP2PPacket(socket->GetRemoteId(), aPacket, uVoice + kVoiceHeader, 1, 0);
            }
            // Each piece of voice moves the stop time on. With a delay of 500, voice at 10000 sets
            // 10500, and the first silent poll after that ends a push-to-talk.
            m_VoiceStopTime = uNow + m_MicOffDelay;
            if (pFriends)
                pFriends->SetInGameVoiceSpeaking(m_RivalID, true);
            PostSpeaking(uSelf, nullptr, 0);
        }
        else
        {
            if (m_MicMode == kMicMode_PushToTalk && uNow > m_VoiceStopTime)
                m_Transmit = false;
            if (pFriends)
                pFriends->SetInGameVoiceSpeaking(m_RivalID, false);
        }
    }
    // Recording stops after the read above, so what was captured before the button was released is
    // still sent.
    if (m_Recording && !m_Transmit)
    {
        m_Recording = false;
        pUser->StopVoiceRecording();
    }
}

// True only for a packet long enough to hold the whole header, of the voice kind, and naming the
// same id the transport gave as its sender. The length is tested before any byte is read.
bool OnlineSteam::IsVoiceFrom(Steam::CSteamID from, const uint8_t* pPacket, uint32_t uSize)
{
    if (!pPacket || uSize < kVoiceHeader || pPacket[0] != kVoicePacket)
        return false;
    uint64_t uNamed = 0;
    for (uint32_t i = 0; i < 8; ++i)
        uNamed |= uint64_t(pPacket[1 + i]) << (8 * i);
    return uNamed == from.ConvertToUint64();
}

void OnlineSteam::ReceiveVoice(Steam::CSteamID from, const uint8_t* pPacket, uint32_t uSize)
{
    // Who speaks is who the transport says sent the packet: a packet
    // naming another sender is dropped, so no peer speaks as another one
    // (or past a mute).
    if (!IsVoiceFrom(from, pPacket, uSize))
    {
        ++m_VoiceDropped;
        return;
    }
    Steam::ISteamUser* pUser = Steam::SteamUser();
    for (const Handle<SocketSteam>& socket : m_Sockets)
    {
        // Voice is played only for a sender whose socket is running, so a peer still connecting is
        // not heard.
        if (socket->GetRemoteId() != from || socket->GetResult() != kResult_Running || !pUser)
            continue;
        uint8_t aSamples[kVoiceBufferBytes];
        uint32_t uWritten = 0;
        const int32_t nResult = pUser->DecompressVoice(pPacket + kVoiceHeader, uSize - kVoiceHeader, aSamples,
                                                       sizeof(aSamples), &uWritten, kVoiceSamplesRate);
        if (nResult != 0)
            continue;
        // Counted before the mute test, so voice from a muted peer counts as taken although it is
        // not posted.
        ++m_VoiceTaken;
        if (std::find(m_NoSpeakers.begin(), m_NoSpeakers.end(), from.ConvertToUint64()) != m_NoSpeakers.end())
            return;
        PostSpeaking(from.ConvertToUint64(), aSamples, uWritten);
        return;
    }
}
} // namespace XPlatform
