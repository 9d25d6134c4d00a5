// One end of a connection between two devices of an online session, over a
// datagram service that may lose, reorder and duplicate (the subclass's
// OnDataSend carries each packet; whoever reads the carrier hands each
// datagram from the peer to OnDataRecv).
//
// On top of the datagrams the socket runs a two-stage handshake (sync:
// codes and public keys; lock: each end's fresh symmetric key enciphered
// with the peer's public key), then a reliable ordered byte stream each way
// in acknowledged, resent fragments limited by the receiver's window, and an
// unreliable side-band message stream. Data packets carry a truncated
// SHA-256 check and are enciphered with the sender's key in counter mode.
//
// Everything is driven by Pump; nothing runs by itself, and no operation is
// locked: all run on the thread that pumps the socket.
//
// Every byte a peer sends is outside input: counts and positions are
// checked before use, received ranges lie within the receive window's room
// and acknowledgements act only within [m_MbSendHead, m_MbSendSync), so
// neither fragment list can hold more entries than its window has bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/Targ/WindowTarg.h"
#include "xplatform/XPlatformResult.h"

class IXCryptHasher;
class IXCryptPriKey;
class IXCryptPubKey;
class IXCryptSymKey;

namespace Script
{
class Datum;
}

namespace XPlatform
{
// Kinds of the first byte of a socket packet. Kinds 3 and above are not
// socket packets: a carrier may use them for datagrams of its own and must
// keep them from the socket.
enum SocketKind : uint8_t
{
    kSocketKind_Sync = 0,
    kSocketKind_Lock = 1,
    kSocketKind_Data = 2,
    kSocketKind_Limit = 3
};

class SocketTarg : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Socket;

    // The most significant byte of every key block: small enough that a
    // block stays below any modulus this socket accepts.
    static constexpr uint8_t kKeyBlockMarker = 0x01;
    // Words of an accepted public modulus (544 bits).
    static constexpr uint32_t kModulusWords = 17;

    struct SendFrag
    {
        uint32_t m_Base;
        uint32_t m_Stop;
        // Unsent: when it was entered; sent: when it is due again.
        uint32_t m_Time;
        uint8_t m_Sent;
    };
    struct RecvFrag
    {
        uint32_t m_Base;
        uint32_t m_Stop;
        uint32_t m_Time;
    };

    SocketTarg();
    ~SocketTarg() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Hands one packet to the peer; part 2 may be empty.
    virtual void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2) = 0;

    // Prepares the socket: codes, its own socket code, the key pair (held),
    // a fresh send key, the hasher, and the settings. A window or packet
    // size that is missing or fails its check, or a cipher object that
    // cannot be made, stops the socket at once (kResult_ConfabWindowSize
    // for the sizes, kResult_Failure for the cipher objects).
    void Init(IXCryptPriKey* pPriKey, Script::Datum* pSettings, uint64_t uThisDeviceCode, uint64_t uConfabCode);
    // One pass: timers, sends, then the current step.
    void Pump();
    // Stops the socket with the result; the first stop wins.
    void Kill(Result uResult);
    // One incoming datagram.
    void OnDataRecv(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2);

    Result GetResult() const { return m_Result; }
    uint64_t GetConfabCode() const { return m_ConfabCode; }
    void SetConfabCode(uint64_t uCode) { m_ConfabCode = uCode; }
    uint64_t GetThisDeviceCode() const { return m_ThisDeviceCode; }
    uint64_t GetThatDeviceCode() const { return m_ThatDeviceCode; }
    uint64_t GetThisSocketCode() const { return m_ThisSocketCode; }
    uint64_t GetThatSocketCode() const { return m_ThatSocketCode; }
    void GetSendFill(uint32_t* puUsed, uint32_t* puCapacity) const;
    void GetRecvFill(uint32_t* puUsed, uint32_t* puCapacity) const;

    // Where the peer object writes outgoing pages, and how it commits them
    // to the reliable stream.
    void GetSendFreeParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const;
    // A stream position that would pass 2^32 stops the socket with
    // kResult_SocketShutdown instead; false then.
    bool WriteDone(uint32_t Size);
    // Where the peer object reads incoming pages, and how it drops them.
    void GetRecvUsedParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const;
    void ReadDone(uint32_t Size);

    // Queues one side-band message ("Size < m_PacketSize").
    void SendSb(const void* pBytes, uint32_t Size);
    // The oldest complete side-band message without its length word, into a
    // buffer of at least the packet size; 0 when there is none.
    uint32_t RecvSb(void* pDest);

    bool IsInSync() const { return m_InSync != 0; }
    bool IsInLock() const { return m_InLock != 0; }
    uint32_t GetPacketSize() const { return m_PacketSize; }
    uint32_t GetSendCounter() const { return m_SendCounter; }
    uint32_t GetDeathTime() const { return m_DeathTime; }
    uint32_t GetSyncTime() const { return m_SyncTime; }
    uint32_t GetLockTime() const { return m_LockTime; }
    const std::vector<SendFrag>& GetSendFrags() const { return m_MbSendFrags; }
    const std::vector<RecvFrag>& GetRecvFrags() const { return m_MbRecvFrags; }
    uint32_t GetRecvStop() const { return m_MbRecvStop; }
    uint32_t GetSendHead() const { return m_MbSendHead; }
    uint32_t GetSbSendUsed() const { return m_SbSendWindow ? m_SbSendWindow->GetUsedSize() : 0; }

    // Before Init: no send key is drawn from the random source (which
    // stirs the whole entropy pool); the key stays zero until a test sets
    // one. For fuzz targets, which make a socket per input.
    void SkipKeyDrawForTest() { m_SkipKeyDraw = true; }

    // Sorts the fragments by time, earliest first; equal times keep their
    // order (what the packet builder does, open for its benchmark).
    static void SortByTime(std::vector<SendFrag>& frags);

protected:
    // A send key of the test's choosing in place of the random one, so a
    // test or fuzz target can build the peer's data packets.
    void SetSendKeyForTest(const uint8_t* pKey);
    // The send counter at the start, for tests of its wrap.
    void SetSendCounterForTest(uint32_t uCounter) { m_SendCounter = uCounter; }
    // The reliable positions at the start, for tests of their wrap.
    void SetStreamPositionsForTest(uint32_t uSend, uint32_t uRecv);
    // Bytes of the incoming stream as if they had arrived in order (as
    // many as the room takes).
    void PutRecvForTest(const uint8_t* pBytes, uint32_t uSize);

private:
    using Step = void (SocketTarg::*)();

    void Update_Born();
    void Update_Running() {}
    void Update_Stopped() {}

    void SendSync();
    void SendLock();
    void SendData(bool bFragments);
    // Builds and sends one data packet; true when another should follow at
    // once.
    bool SendDataOnce(bool bFragments);
    bool WantsMoreAtOnce() const;

    void RecvSync(const uint8_t* pBody, uint32_t uSize);
    void RecvLock(const uint8_t* pBody, uint32_t uSize);
    void RecvMbData(const uint8_t* pBody, uint32_t uSize);
    void RecvSbData(const uint8_t* pPart2, uint32_t uSize);

    void Acknowledge(uint32_t uStop);
    void AcknowledgeRange(uint32_t uFirst, uint32_t uStop);
    void AddRecvRange(uint32_t uFirst, uint32_t uStop);
    // The first 4 bytes of the SHA-256 digest of the bytes.
    uint32_t Check(const uint8_t* pBytes, uint32_t uSize);
    // The delay setting read now; 0 after a reported failure.
    uint32_t ReadDelay(const char* pszName);

    Script::Datum* m_Settings = nullptr;
    Result m_Result = kResult_Pending;
    uint64_t m_ConfabCode = 0;
    uint64_t m_ThisDeviceCode = 0;
    uint64_t m_ThatDeviceCode = 0;
    uint64_t m_ThisSocketCode = 0;
    uint64_t m_ThatSocketCode = 0;
    uint32_t m_PacketSize = 0;
    uint8_t* m_PacketBuffer = nullptr;
    // Incoming datagrams are deciphered here, never in the caller's bytes.
    uint8_t* m_RecvBuffer = nullptr;
    uint32_t m_Now = 0;
    Step m_Step = &SocketTarg::Update_Born;
    uint8_t m_InSync = 0;
    uint8_t m_InLock = 0;
    uint32_t m_DeathTime = 0xFFFFFFFFu;

    Handle<WindowTarg> m_MbSendWindow;
    uint32_t m_SendDelay = 0;
    uint32_t m_SendRetry = 0;
    uint32_t m_NextSendTime = 0;
    uint8_t m_SendPreempt = 1;
    uint32_t m_SendUnackMax = 0;
    std::vector<SendFrag> m_MbSendFrags;
    uint32_t m_MbSendHead = 0;
    uint32_t m_MbSendSync = 0;
    uint32_t m_MbSendStop = 0;

    Handle<WindowTarg> m_MbRecvWindow;
    uint32_t m_RecvDeath = 0;
    // Kept sorted by position, never overlapping or touching.
    std::vector<RecvFrag> m_MbRecvFrags;
    uint32_t m_MbRecvHead = 0;
    uint32_t m_MbRecvTail = 0;
    uint32_t m_MbRecvStop = 0;

    uint32_t m_SyncTime = 0xFFFFFFFFu;
    uint32_t m_LockTime = 0xFFFFFFFFu;
    QorPtr<IXCryptHasher> m_Hasher;
    QorPtr<IXCryptPriKey> m_PriKey;
    QorPtr<IXCryptPubKey> m_RecvPubKey;
    uint32_t m_SendCounter = 0;
    QorPtr<IXCryptSymKey> m_SendKey;
    QorPtr<IXCryptSymKey> m_RecvKey;

    Handle<WindowTarg> m_SbSendWindow;
    uint32_t m_SbSendBase = 0;
    uint32_t m_SbSendSync = 0;
    Handle<WindowTarg> m_SbRecvWindow;
    uint8_t* m_SbRecvBuffer = nullptr;
    uint32_t m_SbRecvBase = 0;
    uint32_t m_SbRecvOffs = 0;
    uint32_t m_SbRecvSize = 0;
    uint32_t m_SendSbAtSize = 0;
    bool m_SkipKeyDraw = false;
};
} // namespace XPlatform
