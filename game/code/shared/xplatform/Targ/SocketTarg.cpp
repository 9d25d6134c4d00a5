/*
 * Runs one peer connection over packets: a reliable byte stream (Mb), resent until acknowledged,
 * and a side band (Sb) whose messages may be dropped. Init draws the send key and sizes the
 * windows; RecvSync and RecvLock then take in the peer's public key and its enciphered send key,
 * after which Update_Born turns Pending into Running. From there Pump drives the timers and
 * SendData, while OnDataRecv deciphers, checks and hands on what the peer sent. Both directions
 * meet in the data packet: what RecvMbData takes in is acknowledged by the next SendDataOnce. Kill
 * ends the connection, and the first result given stays.
 */
#include "xplatform/Targ/SocketTarg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "script/ScriptUtils.h"
#include "xbase/Win32Timer.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptCreate.h"
#include "xcrypt/XRsaKey.h"
#include "xplatform/Impl/PlatformTime.h"

namespace XPlatform
{
namespace
{
// Largest window a setting may ask for, in KB: the sizes are multiplied out
// in 32 bits, and no session needs more.
constexpr uint32_t kMaxWindowKb = 64 * 1024;
// A packet's lengths travel in 16 bits.
constexpr uint32_t kMaxPacketSize = 0xFFFF;
// Ranges a data packet may carry: the count travels in one byte, and a
// packet keeps room for its fragments after them.
constexpr uint32_t kMaxRanges = 255;
// Leaves at least 48 stream bytes after a full range list: these 64 less the 16 that SendDataOnce
// holds back for a fragment's header and the packet's tail.
constexpr uint32_t kRangeRoom = 64;
constexpr uint32_t kNoTime = kTime_None;

// Built byte by byte, so p needs no alignment and the result does not depend on the machine's byte
// order: 01 02 00 00 gives 0x201.
uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Little-endian fields into a fixed buffer; once one does not fit, nothing
// more is written and the packet is abandoned.
class PacketWriter
{
public:
    PacketWriter(uint8_t* pBuffer, uint32_t uSize) : m_p(pBuffer), m_Size(uSize) {}
    bool Ok() const { return m_Ok; }
    uint32_t Pos() const { return m_Pos; }
    uint32_t Room() const { return m_Size - m_Pos; }
    uint8_t* Here() { return m_p + m_Pos; }
    // Only tests; the position moves in Le or Advance. A failure latches m_Ok, so a later, smaller
    // field fails too and cannot land where the missing one belonged.
    bool Reserve(uint32_t n)
    {
        if (!m_Ok || n > m_Size - m_Pos)
            return m_Ok = false;
        return true;
    }
    // Unchecked: the caller must have reserved n bytes, or measured them against Room(), and
    // filled them at Here().
    void Advance(uint32_t n) { m_Pos += n; }
    void U8(uint32_t v) { Le(v, 1); }
    void U16(uint32_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // The word count goes first, then the words from the least significant up, which is the form
    // ReadWords takes apart.
    void Number(const XCryptNumber& number)
    {
        const uint32_t n = number.GetLength();
        const uint32_t* pWords = number.GetData();
        U32(n);
        for (uint32_t i = 0; i < n; ++i)
            U32(pWords[i]);
    }

private:
    // All or nothing: a field that does not fit leaves no partial bytes and does not move the
    // position.
    void Le(uint64_t v, uint32_t n)
    {
        if (!Reserve(n))
            return;
        for (uint32_t i = 0; i < n; ++i)
            m_p[m_Pos + i] = static_cast<uint8_t>(v >> (8 * i));
        m_Pos += n;
    }

    uint8_t* m_p;
    uint32_t m_Size;
    uint32_t m_Pos = 0;
    bool m_Ok = true;
};

// The low half is read into a local first. Within one expression C++ leaves the order of the two
// U32 calls open, and the halves could come out swapped.
uint64_t ReadU64(XBoundedReader& r)
{
    const uint64_t uLow = r.U32();
    return uLow | static_cast<uint64_t>(r.U32()) << 32;
}

// A number of at most uMaxWords words (at least one) from a peer's packet:
// its words, or false when the count is out of bounds or the words are not
// all there.
bool ReadWords(XBoundedReader& r, uint32_t uMaxWords, XCryptNumber* pOut)
{
    const uint32_t n = r.U32();
    // The count is bounded before n * 4 is formed, so the product cannot overflow, and the bytes
    // must be present before anything is allocated for them.
    if (!r.Ok() || n == 0 || n > uMaxWords || !r.Has(n * 4))
        return false;
    uint32_t* pWords = nullptr;
    if (XFAILED(XCryptNumber::Allocate(n, &pWords, pOut)))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        pWords[i] = r.U32();
    return r.Ok();
}

// Overwrites a number's words before they go back to the shared cache: key
// blocks hold key bytes.
void Wipe(XCryptNumber& number)
{
    if (number.GetLength())
        std::memset(const_cast<uint32_t*>(number.GetData()), 0, number.GetLength() * sizeof(uint32_t));
    number = XCryptNumber();
}

// The signed difference keeps working when the millisecond clock wraps: now 5 against time
// 0xFFFFFFF0 gives 21, so it is due, while now 5 against time 10 gives -5. It holds for times less
// than 2^31 ms apart.
bool IsDue(uint32_t uNow, uint32_t uTime)
{
    return static_cast<int32_t>(uNow - uTime) >= 0;
}
} // namespace

SocketTarg::SocketTarg() = default;

SocketTarg::~SocketTarg()
{
    std::free(m_PacketBuffer);
    std::free(m_RecvBuffer);
    std::free(m_SbRecvBuffer);
}

// Must run before the socket is pumped or fed. On bad sizes or missing ciphers it kills the socket
// and returns before the buffers and windows are allocated, which is why the other methods test
// those pointers.
void SocketTarg::Init(IXCryptPriKey* pPriKey, Script::Datum* pSettings, uint64_t uThisDeviceCode, uint64_t uConfabCode)
{
    m_Settings = pSettings;
    m_ThisDeviceCode = uThisDeviceCode;
    m_ConfabCode = uConfabCode;
    // The monotonic clock in nanoseconds, exclusive-or'd with this object's
    // address, tells this socket from a later one of the same device.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t uNanos = static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    m_ThisSocketCode = uNanos ^ static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(this)));
    m_PriKey = pPriKey;

    // A cipher failure is only remembered here and acted on after the settings are read, so with
    // both wrong the socket stops with the window size result.
    bool bCiphers = pPriKey != nullptr && pPriKey->GetPublicKey() != nullptr;
    {
        QorPtr<IXCryptRandom> random = XCryptCreate<IXCryptRandom>(CLSID_XCryptRandom);
        QorPtr<IXCryptSymKey> sourceKey = XCryptCreate<IXCryptSymKey>(CLSID_XCryptSymKey);
        QorPtr<IXCryptHasher> sourceHasher = XCryptCreate<IXCryptHasher>(CLSID_XCryptHasher);
        m_SendKey = XCryptCreate<IXCryptSymKey>(CLSID_XCryptSymKey);
        m_Hasher = XCryptCreate<IXCryptHasher>(CLSID_XCryptHasher);
        bCiphers = bCiphers && random && sourceKey && sourceHasher && m_SendKey && m_Hasher;
        if (bCiphers && m_SkipKeyDraw)
        {
            const uint8_t aZero[IXCryptSymKey::kKeySize] = {};
            m_SendKey->SetKey(aZero);
        }
        else if (bCiphers)
        {
            random->SetSources(sourceKey.Get(), sourceHasher.Get());
            uint8_t aKey[IXCryptSymKey::kKeySize];
            const HRESULT Qorres = random->Fill(aKey, sizeof(aKey));
            bCiphers = QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
            if (bCiphers)
                m_SendKey->SetKey(aKey);
            // The key lives on in m_SendKey; the stack copy is cleared whether or not the fill
            // succeeded.
            std::memset(aKey, 0, sizeof(aKey));
        }
    }
    // Taken here because the handshake deadline below counts from m_Now and Pump has not set it
    // yet.
    m_Now = QorGetMilliseconds();

    // The settings, in their order. The window and packet sizes are checked
    // before anything is allocated from them.
    uint32_t IbSendSize = 0, IbRecvSize = 0, SbSendSize = 0, SbRecvSize = 0, uLockDeath = 0;
    HRESULT Qorres = Script::ToNumber(pSettings, "ib_send_window_size", &IbSendSize);
    // Each QOR_CHECK stands left of the earlier verdict, so every bad size is reported even after
    // one has failed. Sizes are in KB: 9 is the least accepted here, and the upper limit of 65536
    // gives 67,108,864 bytes, which fits 32 bits.
    bool bSizes = QOR_CHECK(XSUCCEEDED(Qorres) && (IbSendSize > 8), "XSUCCEEDED(Qorres) && (IbSendSize > 8)") &&
                  IbSendSize <= kMaxWindowKb;
    Qorres = Script::ToNumber(pSettings, "ib_recv_window_size", &IbRecvSize);
    bSizes = QOR_CHECK(XSUCCEEDED(Qorres) && (IbRecvSize > 8), "XSUCCEEDED(Qorres) && (IbRecvSize > 8)") &&
             IbRecvSize <= kMaxWindowKb && bSizes;
    uint32_t uPacketSize = 0;
    Qorres = Script::ToNumber(pSettings, "socket_packet_size", &uPacketSize);
    bSizes = QOR_CHECK(XSUCCEEDED(Qorres) && (uPacketSize >= 512), "XSUCCEEDED(Qorres) && (m_PacketSize >= 512)") &&
             uPacketSize <= kMaxPacketSize && bSizes;
    Qorres = Script::ToNumber(pSettings, "sb_send_window_size", &SbSendSize);
    // The window must hold a whole packet's worth plus a length word. With a packet size of 1400
    // that is 1402 bytes, so 1 KB is refused and 2 KB passes. The product is formed in 64 bits.
    bSizes = QOR_CHECK(XSUCCEEDED(Qorres) && SbSendSize <= kMaxWindowKb &&
                           (uint64_t{SbSendSize} * 1024 >= uint64_t{uPacketSize} + sizeof(uint16_t)),
                       "XSUCCEEDED(Qorres) && (SbSendSize * 1024 >= m_PacketSize + sizeof(uint16))") &&
             bSizes;
    Qorres = Script::ToNumber(pSettings, "sb_recv_window_size", &SbRecvSize);
    bSizes = QOR_CHECK(XSUCCEEDED(Qorres) && SbRecvSize <= kMaxWindowKb &&
                           (uint64_t{SbRecvSize} * 1024 >= uint64_t{uPacketSize} + sizeof(uint16_t)),
                       "XSUCCEEDED(Qorres) && (SbRecvSize * 1024 >= m_PacketSize + sizeof(uint16))") &&
             bSizes;
    // From here on a setting that cannot be read is reported but does not stop the socket.
    Qorres = Script::ToNumber(pSettings, "socket_recv_death", &m_RecvDeath);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToNumber(pSettings, "socket_send_delay", &m_SendDelay);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToNumber(pSettings, "socket_send_retry", &m_SendRetry);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToNumber(pSettings, "socket_lock_death", &uLockDeath);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    bool bPreempt = m_SendPreempt != 0;
    Qorres = Script::ToBool(pSettings, "socket_send_preempt", &bPreempt);
    if (QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)"))
        m_SendPreempt = bPreempt ? 1 : 0;
    Qorres = Script::ToNumber(pSettings, "socket_send_unack_max", &m_SendUnackMax);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    Qorres = Script::ToNumber(pSettings, "socket_send_sb_at_size", &m_SendSbAtSize);
    QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");

    if (!bSizes)
    {
        Kill(kResult_ConfabWindowSize);
        return;
    }
    if (!bCiphers)
    {
        // OnDataRecv drops packets when there is no hasher, so a socket that failed here takes
        // nothing in.
        m_Hasher = nullptr;
        Kill(kResult_Failure);
        return;
    }
    m_PacketSize = uPacketSize;
    m_PacketBuffer = static_cast<uint8_t*>(std::malloc(m_PacketSize));
    m_RecvBuffer = static_cast<uint8_t*>(std::malloc(m_PacketSize));
    m_SbRecvBuffer = static_cast<uint8_t*>(std::malloc(m_PacketSize));
    m_MbSendWindow = new WindowTarg(IbSendSize * 1024);
    m_MbRecvWindow = new WindowTarg(IbRecvSize * 1024);
    m_NextSendTime = 0;
    // Limits the whole handshake. RecvLock replaces it with the socket_recv_death limit once the
    // peer's key is in.
    m_DeathTime = DeadlineAfter(m_Now, uLockDeath);
    m_SbSendWindow = new WindowTarg(SbSendSize * 1024);
    m_SbSendBase = m_SbSendSync = 0;
    m_SbRecvWindow = new WindowTarg(SbRecvSize * 1024);
    m_SbRecvBase = m_SbRecvOffs = m_SbRecvSize = 0;
}

// Acts only from Pending or Running, so a later cause cannot overwrite the first result. With the
// step switched, Pump has nothing left to run but Update_Stopped.
void SocketTarg::Kill(Result uResult)
{
    if (m_Result != kResult_Pending && m_Result != kResult_Running)
        return;
    m_DeathTime = kNoTime;
    m_Result = uResult;
    m_Step = &SocketTarg::Update_Stopped;
}

// The clock is read once, so the deadlines tested and set during one pump share the same m_Now.
// Timers come first and the state step last; a timer the step arms is looked at by the next pump.
void SocketTarg::Pump()
{
    if (m_Result == kResult_Pending || m_Result == kResult_Running)
    {
        m_Now = QorGetMilliseconds();
        if (HasPassed(m_Now, m_DeathTime))
        {
            // Returns without the state step, so Update_Stopped first runs at the next pump.
            Kill(kResult_SocketTimedOut);
            return;
        }
        if (HasPassed(m_Now, m_SyncTime))
            SendSync();
        if (HasPassed(m_Now, m_LockTime))
            SendLock();
        // Does nothing while Pending: SendDataOnce returns before it builds a packet.
        if (HasPassed(m_Now, m_NextSendTime) || WantsMoreAtOnce())
            SendData(true);
        // A side band that has grown to m_SendSbAtSize does not wait for the next timed packet. It
        // goes in a packet that carries acknowledgements but no stream fragments; a size of 0
        // turns this off.
        if (m_SendSbAtSize != 0 && m_SbSendWindow && m_SbSendWindow->GetUsedSize() >= m_SendSbAtSize)
            SendData(false);
    }
    (this->*m_Step)();
}

// Gives a point in time, not a duration: the setting, in milliseconds, counted from m_Now.
uint32_t SocketTarg::ReadDelay(const char* pszName)
{
    uint32_t uDelay = 0;
    const HRESULT Qorres = Script::ToNumber(m_Settings, pszName, &uDelay);
    // Without the setting the packet goes again at the next pump.
    if (!QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)"))
        return 0;
    return DeadlineAfter(m_Now, uDelay);
}

// Repeats the handshake packets. SendSync and SendLock clear their timer when they run, and this
// arms it again while the peer's counterpart is still missing, so a lost packet is replaced. Sync
// comes strictly before lock, because the lock is enciphered with the public key the peer's sync
// brings.
void SocketTarg::Update_Born()
{
    if (!m_InSync)
    {
        if (m_SyncTime == kNoTime)
            m_SyncTime = ReadDelay("socket_sync_delay");
    }
    else if (!m_InLock)
    {
        if (m_LockTime == kNoTime)
            m_LockTime = ReadDelay("socket_lock_delay");
    }
    else
    {
        // Having both keys is not enough: SendDataOnce and RecvMbData refuse to work until this
        // has run. Stream data that arrives in between is dropped and comes again through the
        // peer's retry.
        m_Result = kResult_Running;
        m_Step = &SocketTarg::Update_Running;
    }
}

// The first four digest bytes as a word. Sender and receiver both take it over the plain packet
// from the kind byte up to the check itself.
uint32_t SocketTarg::Check(const uint8_t* pBytes, uint32_t uSize)
{
    uint8_t aDigest[IXCryptHasher::kDigestSize];
    m_Hasher->Hash(pBytes, uSize, aDigest);
    return Load32(aDigest);
}

// Announces the session, device and socket codes and the public key. m_InSync tells the peer
// whether its own sync has arrived; a 0 makes it send again. The timer is cleared even when
// nothing can be sent.
void SocketTarg::SendSync()
{
    m_SyncTime = kNoTime;
    if (!m_PacketBuffer || !m_PriKey || !m_PriKey->GetPublicKey())
        return;
    XCryptNumber exponent, modulus;
    m_PriKey->GetPublicKey()->GetExponent(&exponent);
    m_PriKey->GetPublicKey()->GetModulus(&modulus);
    PacketWriter w(m_PacketBuffer, m_PacketSize);
    w.U8(kSocketKind_Sync);
    w.U64(m_ConfabCode);
    w.U64(m_ThisDeviceCode);
    w.U64(m_ThisSocketCode);
    w.U8(m_InSync);
    w.Number(exponent);
    w.Number(modulus);
    // Reserve also fails if an earlier field did not fit, so a cut-off packet is never sent.
    if (!w.Reserve(4))
        return;
    // The argument is worked out before U32 writes, so the digest covers what precedes the check
    // and not the check.
    w.U32(Check(m_PacketBuffer, w.Pos()));
    OnDataSend(m_PacketBuffer, w.Pos(), nullptr, 0);
}

// Sends this socket's own send key, enciphered with the peer's public key, so that RecvLock at the
// other end can decipher this side's data. It needs m_RecvPubKey, which RecvSync sets.
void SocketTarg::SendLock()
{
    m_LockTime = kNoTime;
    if (!m_PacketBuffer || !m_RecvPubKey)
        return;
    XCryptNumber modulus;
    m_RecvPubKey->GetModulus(&modulus);
    const uint32_t Length = modulus.GetLength();
    // The word beyond key and digest keeps the marker in the top byte from overlapping them.
    if (!QOR_CHECK(Length * sizeof(uint32_t) >= IXCryptSymKey::kKeySize + IXCryptHasher::kDigestSize + sizeof(uint32_t),
                   "Length * sizeof(uint32) >= IXCryptSymKey::kKeySize + IXCryptHasher::kDigestSize + sizeof(uint32)"))
        return;
    // The key block, seen as bytes from the least significant: the send
    // key, its digest, zeros, the marker.
    XCryptNumber Number;
    uint32_t* pWords = nullptr;
    if (XFAILED(XCryptNumber::Allocate(Length, &pWords, &Number)))
        return;
    std::memset(pWords, 0, Length * sizeof(uint32_t));
    const uint8_t* pKey = m_SendKey->GetKey();
    // Assembled as bytes, then folded into words: byte 5 goes to word 5 / 4 = 1 at shift 8 * 1,
    // which is bit 40 of the number.
    uint8_t aBlock[IXCryptSymKey::kKeySize + IXCryptHasher::kDigestSize];
    std::memcpy(aBlock, pKey, IXCryptSymKey::kKeySize);
    m_Hasher->Hash(pKey, IXCryptSymKey::kKeySize, aBlock + IXCryptSymKey::kKeySize);
    // Words are little-endian, so byte i of the block is bits 8i.. of the
    // number on every machine.
    for (uint32_t i = 0; i < sizeof(aBlock); ++i)
        pWords[i / 4] |= static_cast<uint32_t>(aBlock[i]) << (8 * (i % 4));
    // RecvSync took only a modulus whose top byte is greater than this one, so the block compares
    // below the modulus whatever the key bytes are.
    pWords[Length - 1] |= static_cast<uint32_t>(kKeyBlockMarker) << 24;
    std::memset(aBlock, 0, sizeof(aBlock));
    XCryptNumber Enciphered;
    bool bBuilt = QOR_CHECK(Number.Compare(modulus) < 0, "Number.Compare(m_RecvPubKey->GetModulus()) < 0");
    if (bBuilt)
    {
        const HRESULT Qorres = m_RecvPubKey->Encrypt(Number, &Enciphered);
        bBuilt = QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)");
    }
    // Wiped before the early return, so the plain key block is cleared when enciphering fails as
    // well.
    Wipe(Number);
    if (!bBuilt)
        return;
    PacketWriter w(m_PacketBuffer, m_PacketSize);
    w.U8(kSocketKind_Lock);
    w.Number(Enciphered);
    w.U8(m_InLock);
    if (!w.Reserve(4))
        return;
    w.U32(Check(m_PacketBuffer, w.Pos()));
    OnDataSend(m_PacketBuffer, w.Pos(), nullptr, 0);
}

// Takes the peer's public key and codes from its first acceptable sync and ignores later ones
// except to answer them. A sync for another session, or one that is cut short, changes nothing.
void SocketTarg::RecvSync(const uint8_t* pBody, uint32_t uSize)
{
    XBoundedReader r(pBody, uSize);
    const uint64_t uConfab = ReadU64(r);
    const uint64_t uDevice = ReadU64(r);
    const uint64_t uSocket = ReadU64(r);
    const uint8_t uPeerInSync = r.U8();
    if (!r.Ok() || uConfab != m_ConfabCode)
        return;
    // Zero in the stored code means not known yet. Once it is set, only that device and that
    // socket are heard, so a newer socket of the same device cannot take over this one.
    if (uDevice == 0 || (m_ThatDeviceCode != 0 && uDevice != m_ThatDeviceCode))
        return;
    if (uSocket == 0 || (m_ThatSocketCode != 0 && uSocket != m_ThatSocketCode))
        return;
    // Only a 544-bit modulus whose key block fits below it, and an
    // exponent no longer: every lock this socket builds then costs one
    // 544-bit operation, whatever the peer sent.
    XCryptNumber exponent, modulus;
    // The order matters: the length test makes the index of the top word valid. The word test
    // passes only if the top byte of the modulus exceeds the marker, since the lower 24 bits are
    // compared with all ones.
    if (!ReadWords(r, kModulusWords, &exponent) || !ReadWords(r, kModulusWords, &modulus) ||
        modulus.GetLength() != kModulusWords ||
        modulus.GetData()[kModulusWords - 1] <= (static_cast<uint32_t>(kKeyBlockMarker) << 24 | 0x00FFFFFFu) ||
        XFAILED(XRsaCheckPublic(exponent, modulus)))
        return;
    // The sync proves only that the peer knows the session code: the keys
    // keep the data private from passive readers and keep sessions apart,
    // but say nothing of who the peer is. The carrier's addressing decides
    // who can talk to whom.
    if (!m_InSync)
    {
        // If the key object cannot be made, nothing is recorded and the peer's next sync gets
        // another try.
        QorPtr<IXCryptPubKey> key = XCryptCreate<IXCryptPubKey>(CLSID_XCryptPubKey);
        if (!key)
            return;
        key->SetKey(exponent, modulus);
        m_RecvPubKey = key;
        m_ThatDeviceCode = uDevice;
        m_ThatSocketCode = uSocket;
        m_InSync = 1;
        // Asks for the lock without waiting out socket_lock_delay; a time already armed is kept.
        if (m_LockTime == kNoTime)
            m_LockTime = 0;
    }
    // The peer still lacks our sync, and Update_Born no longer arms the timer once m_InSync is
    // set. Without this reply a peer whose copy was lost would never get one.
    if (uPeerInSync == 0 && m_SyncTime == kNoTime)
        m_SyncTime = ReadDelay("socket_sync_delay");
}

// Deciphers the peer's send key and accepts it only if the whole block has the shape SendLock
// gives it. A lock that comes before the sync is dropped; the peer repeats it.
void SocketTarg::RecvLock(const uint8_t* pBody, uint32_t uSize)
{
    if (!m_InSync || !m_PriKey)
        return;
    XCryptNumber modulus;
    m_PriKey->GetModulus(&modulus);
    const uint32_t Length = modulus.GetLength();
    constexpr uint32_t kMaxBlockWords = 64;
    if (Length == 0 || Length > kMaxBlockWords)
        return;
    XBoundedReader r(pBody, uSize);
    XCryptNumber Enciphered;
    if (!ReadWords(r, Length, &Enciphered))
        return;
    const uint8_t uPeerInLock = r.U8();
    // A value at or above the modulus cannot come from enciphering, so it is turned away before
    // the private key is used.
    if (!r.Ok() || XFAILED(Enciphered.IsValid()) || Enciphered.Compare(modulus) >= 0)
        return;
    XCryptNumber Number;
    const HRESULT Qorres = m_PriKey->Decrypt(Enciphered, &Number);
    if (!QOR_CHECK(XSUCCEEDED(Qorres), "XSUCCEEDED(Qorres)"))
        return;
    // The block as 4n bytes, least significant first.
    uint8_t aBlock[kMaxBlockWords * 4] = {};
    const uint32_t uBytes = Length * 4;
    for (uint32_t i = 0; i < Number.GetLength() && i < Length; ++i)
        for (uint32_t b = 0; b < 4; ++b)
            aBlock[i * 4 + b] = static_cast<uint8_t>(Number.GetData()[i] >> (8 * b));
    Wipe(Number);
    // The size test comes first, as the offsets used below assume that key, digest and marker fit.
    // The bytes between the digest and the marker must be zero.
    bool bWellFormed = Length * 4 >= IXCryptSymKey::kKeySize + IXCryptHasher::kDigestSize + sizeof(uint32_t) &&
                       aBlock[uBytes - 1] == kKeyBlockMarker;
    for (uint32_t i = IXCryptSymKey::kKeySize + IXCryptHasher::kDigestSize; bWellFormed && i + 1 < uBytes; ++i)
        bWellFormed = aBlock[i] == 0;
    if (bWellFormed)
    {
        uint8_t aDigest[IXCryptHasher::kDigestSize];
        m_Hasher->Hash(aBlock, IXCryptSymKey::kKeySize, aDigest);
        bWellFormed = std::memcmp(aDigest, aBlock + IXCryptSymKey::kKeySize, sizeof(aDigest)) == 0;
    }
    // The first good lock fixes the receive key. A repeated one leaves it alone and can only lead
    // to the reply below.
    if (bWellFormed && !m_InLock)
    {
        QorPtr<IXCryptSymKey> key = XCryptCreate<IXCryptSymKey>(CLSID_XCryptSymKey);
        if (key)
        {
            key->SetKey(aBlock);
            m_RecvKey = key;
            m_InLock = 1;
            // Ends the handshake limit. From now on RecvMbData has to renew this deadline, or Pump
            // stops the socket.
            m_DeathTime = DeadlineAfter(m_Now, m_RecvDeath);
        }
    }
    std::memset(aBlock, 0, sizeof(aBlock));
    // As with the sync, Update_Born stops arming this timer once m_InLock is set, so a peer that
    // missed our lock depends on this reply.
    if (bWellFormed && uPeerInLock == 0 && m_LockTime == kNoTime)
        m_LockTime = ReadDelay("socket_lock_delay");
}

// True when an entry after the first is still unsent and fewer than m_SendUnackMax entries are
// out. A single entry never counts, so a small write waits for m_NextSendTime, while data cut by a
// full packet goes on in the next one at once.
bool SocketTarg::WantsMoreAtOnce() const
{
    if (m_MbSendFrags.size() < 2)
        return false;
    uint32_t uSent = 0;
    bool bUnsentLater = false;
    for (size_t i = 0; i < m_MbSendFrags.size(); ++i)
    {
        uSent += m_MbSendFrags[i].m_Sent;
        bUnsentLater = bUnsentLater || (i > 0 && !m_MbSendFrags[i].m_Sent);
    }
    return bUnsentLater && uSent < m_SendUnackMax;
}

void SocketTarg::SortByTime(std::vector<SendFrag>& frags)
{
    // Insertion sort: stable, in place, and linear on the nearly sorted
    // lists each packet leaves behind.
    for (size_t i = 1; i < frags.size(); ++i)
    {
        // A copy, because the shift below overwrites this slot.
        const SendFrag frag = frags[i];
        size_t j = i;
        while (j > 0 && static_cast<int32_t>(frags[j - 1].m_Time - frag.m_Time) > 0)
        {
            frags[j] = frags[j - 1];
            --j;
        }
        frags[j] = frag;
    }
}

void SocketTarg::SendData(bool bFragments)
{
    // Each packet that asks for another has marked at least one more entry
    // sent, and fewer than m_SendUnackMax are; the bound only guards that.
    for (uint32_t i = 0; i < 4096 && SendDataOnce(bFragments); ++i)
    {
    }
}

// Builds and sends one packet: kind (1 byte), m_MbRecvStop (4), range count (1), ranges (6 each),
// fragments (4 + 2 + bytes), check (4), counter (4), then the side band. Returns true when
// SendData should follow with another.
bool SocketTarg::SendDataOnce(bool bFragments)
{
    if (m_Result != kResult_Running || !m_PacketBuffer)
        return false;
    PacketWriter w(m_PacketBuffer, m_PacketSize);
    w.U8(kSocketKind_Data);
    w.U32(m_MbRecvStop);
    // As many of the lowest ranges as fit, at most 255. A range longer than
    // a length word holds (received windows beyond 64 KB) goes as several
    // ranges that follow each other, so that everything that arrived is
    // acknowledged: the peer would otherwise send the rest again.
    const uint32_t uFit = m_PacketSize > 6 + kRangeRoom ? (m_PacketSize - 6 - kRangeRoom) / 6 : 0;
    // A 512-byte packet fits (512 - 70) / 6 = 73 ranges; from 1600 bytes on, the cap of 255
    // decides.
    const uint32_t uMaxRanges = std::min(kMaxRanges, uFit);
    const uint32_t uCountPos = w.Pos();
    // A placeholder, filled in below once the number of ranges is known.
    w.U8(0);
    uint32_t uRanges = 0;
    for (size_t i = 0; i < m_MbRecvFrags.size() && uRanges < uMaxRanges; ++i)
    {
        const RecvFrag& range = m_MbRecvFrags[i];
        for (uint32_t uBase = range.m_Base; uBase != range.m_Stop && uRanges < uMaxRanges; ++uRanges)
        {
            // A range of 150000 bytes becomes three: 65535, 65535 and 18930.
            const uint32_t uLength = std::min<uint32_t>(range.m_Stop - uBase, 0xFFFF);
            w.U32(uBase);
            w.U16(uLength);
            uBase += uLength;
        }
    }
    if (!w.Ok())
        return false;
    m_PacketBuffer[uCountPos] = static_cast<uint8_t>(uRanges);

    if (bFragments)
    {
        // Bytes between m_MbSendSync and m_MbSendStop were written by the user but belong to no
        // entry yet; they are entered here, just before sending.
        if (m_MbSendStop != m_MbSendSync)
        {
            bool bExtended = false;
            for (SendFrag& frag : m_MbSendFrags)
                if (!frag.m_Sent && frag.m_Stop == m_MbSendSync)
                {
                    // An unsent entry that ends where the new bytes start simply grows, so several
                    // small writes share one fragment header.
                    frag.m_Stop = m_MbSendStop;
                    bExtended = true;
                    break;
                }
            if (!bExtended)
                m_MbSendFrags.push_back({m_MbSendSync, m_MbSendStop, m_Now, 0});
            m_MbSendSync = m_MbSendStop;
        }
        // Needed for each packet: acknowledging removes entries by moving the last one into the
        // gap, and split-off rests are added at the end.
        SortByTime(m_MbSendFrags);
    }
    const uint32_t uSbWaiting = m_SbSendWindow->GetUsedSize();

    for (size_t i = 0; bFragments && i < m_MbSendFrags.size(); ++i)
    {
        const uint32_t uRoom = w.Room();
        // A fragment header takes 6 bytes and the check and counter 8, so 14 of these 16 are used.
        // Staying above the limit means the tail still fits after the last fragment.
        if (uRoom <= 16)
            break;
        // A copy, since the push_back below may move the vector's elements.
        SendFrag frag = m_MbSendFrags[i];
        uint32_t uLength = frag.m_Stop - frag.m_Base;
        if (uLength > uRoom - 16)
            uLength = uRoom - 16;
        // The list is in time order, so at the first sent entry that is not yet due the loop can
        // end. With m_SendPreempt such an entry goes early if the packet has room for it and the
        // waiting side band too.
        if (frag.m_Sent && !IsDue(m_Now, frag.m_Time) &&
            !(m_SendPreempt && uint64_t{uRoom} >= uint64_t{uLength} + uSbWaiting + 16))
            break;
        // Acknowledge trims entries to the head. An entry below it would make the window offset
        // wrap around to a huge value.
        if (frag.m_Base < m_MbSendHead)
        {
            QOR_CHECK(false, "0 && \"m_Base < m_MbSendHead\"");
            return false;
        }
        w.U32(frag.m_Base);
        w.U16(uLength);
        if (!w.Reserve(uLength) || !m_MbSendWindow->PeekUsed(frag.m_Base - m_MbSendHead, w.Here(), uLength))
            return false;
        w.Advance(uLength);
        // With 1400-byte packets, no ranges and 3000 bytes entered, room is 1394 and 1378 bytes
        // go. The entry becomes 0..1378 and the rest 1378..3000 is added as unsent, which makes
        // WantsMoreAtOnce ask for the next packet while the limit allows.
        if (!frag.m_Sent && uLength < frag.m_Stop - frag.m_Base)
        {
            m_MbSendFrags.push_back({frag.m_Base + uLength, frag.m_Stop, m_Now, 0});
            m_MbSendFrags[i].m_Stop = frag.m_Base + uLength;
        }
        m_MbSendFrags[i].m_Sent = 1;
        // Stays in the list until acknowledged; after m_SendRetry it counts as due and is sent
        // again.
        m_MbSendFrags[i].m_Time = DeadlineAfter(m_Now, m_SendRetry);
    }

    // The check over the plain bytes, then everything after the kind byte
    // enciphered at the send counter, which follows in the clear.
    if (!w.Reserve(8))
        return false;
    w.U32(Check(m_PacketBuffer, w.Pos()));
    // The length of part one with the counter's four bytes. If the check ends at 100, this is 104:
    // 99 bytes are enciphered and the counter moves on by 103, so the next packet starts past the
    // key stream used here.
    const uint32_t uPart1 = w.Pos() + 4;
    // No key stream is ever used twice under one key: before the position
    // would wrap the socket stops.
    if (uint64_t{m_SendCounter} + uPart1 - 1 > 0xFFFFFFFFu)
    {
        Kill(kResult_SocketShutdown);
        return false;
    }
    // The kind byte stays plain because OnDataRecv must read it to know whether to decipher.
    m_SendKey->Encrypt(m_SendCounter, 0, m_PacketBuffer + 1, m_PacketBuffer + 1, w.Pos() - 1);
    w.U32(m_SendCounter);
    m_SendCounter += uPart1 - 1;

    // The side band, in the clear, with what room is left.
    uint32_t uPart2 = 0;
    if (uSbWaiting != 0 && w.Room() > 6)
    {
        const uint32_t n = std::min(uSbWaiting, w.Room() - 6);
        // Distance from the first byte sent to the next message start; it lets a receiver that
        // lost a packet find its place again.
        const uint32_t uSync = m_SbSendSync - m_SbSendBase;
        w.U32(m_SbSendBase);
        // No message starts within these bytes: 0xFFFF.
        w.U16(uSync < n ? uSync : 0xFFFF);
        m_SbSendWindow->PeekUsed(0, w.Here(), n);
        w.Advance(n);
        const uint32_t uOldBase = m_SbSendBase;
        m_SbSendBase += n;
        // Moves the sync to the first message start at or after the new base. With a 100-byte
        // message at 0 and 60 bytes sent, the base is 60 and the sync goes to 100, so the next
        // section reports 40.
        while (static_cast<int32_t>(m_SbSendSync - m_SbSendBase) < 0)
        {
            uint8_t aWord[2] = {};
            if (!m_SbSendWindow->PeekUsed(m_SbSendSync - uOldBase, aWord, 2))
                break;
            const uint32_t uWord = aWord[0] | static_cast<uint32_t>(aWord[1]) << 8;
            if (uWord < 2)
                break;
            m_SbSendSync += uWord;
        }
        // Only after the loop above, which still has to read length words inside the bytes just
        // sent. They are dropped here and not sent again.
        m_SbSendWindow->AdvanceHead(n);
        uPart2 = w.Pos() - uPart1;
    }
    OnDataSend(m_PacketBuffer, uPart1, uPart2 ? m_PacketBuffer + uPart1 : nullptr, uPart2);
    m_NextSendTime = DeadlineAfter(m_Now, m_SendDelay);
    return bFragments && m_Result == kResult_Running && WantsMoreAtOnce();
}

// Entry point for a received packet. It works on a copy, as deciphering is done in place and the
// input is const; a packet longer than m_PacketSize would not fit that copy and is dropped.
void SocketTarg::OnDataRecv(const uint8_t* pPart1, uint32_t uSize1, const uint8_t* pPart2, uint32_t uSize2)
{
    if (!pPart1 || uSize1 < 5 || !m_Hasher || !m_RecvBuffer || uSize1 > m_PacketSize)
        return;
    uint8_t* p = m_RecvBuffer;
    std::memcpy(p, pPart1, uSize1);
    uint32_t uSize = uSize1;
    const uint8_t uKind = p[0];
    if (uKind >= kSocketKind_Limit)
        return;
    if (uKind == kSocketKind_Data)
    {
        if (!m_InLock || !m_RecvKey)
            return;
        // Takes the plain counter off the end; it gives the key stream position, so packets can be
        // deciphered in whatever order they come.
        uSize -= 4;
        const uint32_t uCounter = Load32(p + uSize);
        m_RecvKey->Decrypt(uCounter, 0, p + 1, p + 1, uSize - 1);
        if (uSize < 5)
            return;
    }
    // Damaged packets, and those deciphered with the wrong key, end here without touching any
    // state.
    if (Check(p, uSize - 4) != Load32(p + uSize - 4))
        return;
    const uint8_t* pBody = p + 1;
    const uint32_t uBody = uSize - 5;
    switch (uKind)
    {
    case kSocketKind_Sync:
        RecvSync(pBody, uBody);
        break;
    case kSocketKind_Lock:
        RecvLock(pBody, uBody);
        break;
    default:
        RecvMbData(pBody, uBody);
        if (pPart2 && uSize2 != 0)
            RecvSbData(pPart2, uSize2);
        break;
    }
}

// Everything before uStop has reached the peer in order. A stop at or below the head is from a
// late packet and is ignored.
void SocketTarg::Acknowledge(uint32_t uStop)
{
    if (uStop <= m_MbSendHead)
        return;
    const uint32_t uCount = uStop - m_MbSendHead;
    // The peer claims bytes that were never written, so the two ends no longer agree on the
    // stream.
    if (uCount > m_MbSendWindow->GetUsedSize())
    {
        Kill(kResult_SocketDesync);
        return;
    }
    m_MbSendWindow->AdvanceHead(uCount);
    m_MbSendHead = uStop;
    // Acknowledged bytes not yet entered are entered no more.
    if (m_MbSendSync < m_MbSendHead)
        m_MbSendSync = m_MbSendHead;
    for (size_t i = 0; i < m_MbSendFrags.size();)
    {
        SendFrag& frag = m_MbSendFrags[i];
        if (frag.m_Stop <= uStop)
        {
            // Fills the gap with the last entry and looks at the same index again; list order is
            // restored by SortByTime.
            frag = m_MbSendFrags.back();
            m_MbSendFrags.pop_back();
            continue;
        }
        if (frag.m_Base < uStop)
            frag.m_Base = uStop;
        ++i;
    }
}

// Takes out bytes that arrived beyond a gap, so they are not resent. The window head stays put: it
// moves only through Acknowledge, once the gap is closed.
void SocketTarg::AcknowledgeRange(uint32_t uFirst, uint32_t uStop)
{
    // Only what is out and unacknowledged.
    uFirst = std::max(uFirst, m_MbSendHead);
    uStop = std::min(uStop, m_MbSendSync);
    if (uFirst >= uStop)
        return;
    for (size_t i = 0; i < m_MbSendFrags.size();)
    {
        SendFrag& frag = m_MbSendFrags[i];
        if (frag.m_Stop <= uFirst || frag.m_Base >= uStop)
        {
            ++i;
            continue;
        }
        if (uFirst <= frag.m_Base && uStop >= frag.m_Stop)
        {
            frag = m_MbSendFrags.back();
            m_MbSendFrags.pop_back();
            continue;
        }
        if (uFirst <= frag.m_Base)
            frag.m_Base = uStop;
        else if (uStop < frag.m_Stop)
        {
            // The range lies inside the entry. For 100..400 and a range 200..300, the entry
            // shrinks to 100..200 and keeps its retry time, while 300..400 is added as unsent.
            // frag is set before the push_back, which may invalidate the reference.
            const SendFrag rest{uStop, frag.m_Stop, m_Now, 0};
            frag.m_Stop = uFirst;
            m_MbSendFrags.push_back(rest);
        }
        else
            frag.m_Stop = uFirst;
        ++i;
    }
}

// Example: with 100..200 and 300..400 in the list, adding 200..300 touches both and leaves the
// single range 100..400.
void SocketTarg::AddRecvRange(uint32_t uFirst, uint32_t uStop)
{
    // The list stays sorted, with overlapping or touching ranges merged.
    auto it = std::lower_bound(m_MbRecvFrags.begin(), m_MbRecvFrags.end(), uFirst,
                               [](const RecvFrag& range, uint32_t uPos) { return range.m_Stop < uPos; });
    auto last = it;
    while (last != m_MbRecvFrags.end() && last->m_Base <= uStop)
    {
        uFirst = std::min(uFirst, last->m_Base);
        uStop = std::max(uStop, last->m_Stop);
        ++last;
    }
    if (it == last)
    {
        m_MbRecvFrags.insert(it, RecvFrag{uFirst, uStop, m_Now});
        return;
    }
    *it = RecvFrag{uFirst, uStop, m_Now};
    m_MbRecvFrags.erase(it + 1, last);
}

// Reads acknowledgements first, then fragments. A malformed packet is left at the point where it
// breaks; what was taken before that stays valid, because the stop and the window tail have not
// moved yet.
void SocketTarg::RecvMbData(const uint8_t* pBody, uint32_t uSize)
{
    if (!m_InLock || m_Result != kResult_Running)
        return;
    XBoundedReader r(pBody, uSize);
    const uint32_t uStop = r.U32();
    const uint32_t uRanges = r.U8();
    if (!r.Ok())
        return;
    // May kill the socket, hence the test that follows.
    Acknowledge(uStop);
    if (m_Result != kResult_Running)
        return;
    for (uint32_t i = 0; i < uRanges; ++i)
    {
        const uint32_t uFirst = r.U32();
        const uint32_t uLength = r.U16();
        if (!r.Ok())
            return;
        // The end is formed in 64 bits and capped, so a range near the top of the position space
        // does not wrap to a small number.
        AcknowledgeRange(uFirst, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{uFirst} + uLength, 0xFFFFFFFFu)));
    }
    while (r.Remaining() != 0)
    {
        const uint32_t uFirst = r.U32();
        const uint32_t uLength = r.U16();
        if (!r.Ok() || !r.Has(uLength))
            return;
        const uint8_t* pBytes = r.Here();
        r.Skip(uLength);
        // Only bytes beyond the stop and within the room: earlier ones are
        // duplicates, later ones come again.
        const uint64_t uLo = std::max(uFirst, m_MbRecvStop);
        // With a stop of 1000 and 500 bytes free, a fragment at 900 of 300 bytes gives 1000..1200:
        // the first 100 are skipped. One at 1300 of 400 bytes is cut to 1300..1500.
        const uint64_t uHi = std::min<uint64_t>({uint64_t{uFirst} + uLength,
                                                 uint64_t{m_MbRecvStop} + m_MbRecvWindow->GetFreeSize(), 0xFFFFFFFFu});
        if (uLo < uHi)
        {
            // Stored at its final place beyond the tail, even with a gap before it. The offset
            // counts from m_MbRecvStop, which equals the tail while this loop runs.
            m_MbRecvWindow->PokeFree(static_cast<uint32_t>(uLo - m_MbRecvStop), pBytes + (uLo - uFirst),
                                     static_cast<uint32_t>(uHi - uLo));
            AddRecvRange(static_cast<uint32_t>(uLo), static_cast<uint32_t>(uHi));
        }
    }
    // Closes the gaps that can be closed: with a stop of 1200 and ranges 1200..1500 and
    // 1600..1700, the stop becomes 1500 and the second range stays to be reported by SendDataOnce.
    while (!m_MbRecvFrags.empty() && m_MbRecvFrags.front().m_Base <= m_MbRecvStop)
    {
        m_MbRecvStop = std::max(m_MbRecvStop, m_MbRecvFrags.front().m_Stop);
        m_MbRecvFrags.erase(m_MbRecvFrags.begin());
    }
    if (m_MbRecvStop > m_MbRecvTail)
    {
        // Only now do the bytes become visible to GetRecvUsedParts, so the reader sees an unbroken
        // stream.
        m_MbRecvWindow->AdvanceTail(m_MbRecvStop - m_MbRecvTail);
        m_MbRecvTail = m_MbRecvStop;
    }
    // Reached only by a data packet read to its end, which is what keeps the connection alive.
    m_DeathTime = DeadlineAfter(m_Now, m_RecvDeath);
}

// Puts messages together from sections that may start or end in mid-message. m_SbRecvBase is the
// stream position expected next; m_SbRecvOffs and m_SbRecvSize track the message being collected,
// with size 0 meaning none.
void SocketTarg::RecvSbData(const uint8_t* pPart2, uint32_t uSize)
{
    XBoundedReader r(pPart2, uSize);
    const uint32_t uBase = r.U32();
    const uint32_t uSync = r.U16();
    // A section that starts before the expected position is old or repeated and is ignored whole.
    if (!r.Ok() || uBase < m_SbRecvBase)
        return;
    if (uBase > m_SbRecvBase)
    {
        // Bytes were lost: start again at the first message that begins
        // in this section, if one does.
        if (uSync == 0xFFFF || !r.Skip(uSync))
            return;
        // If position 60 was expected and a section comes with base 200 and sync 40, collecting
        // starts over at 240 and the half message is given up.
        m_SbRecvBase = uBase + uSync;
        m_SbRecvOffs = m_SbRecvSize = 0;
    }
    while (r.Remaining() != 0)
    {
        if (m_SbRecvSize == 0)
        {
            QOR_CHECK(m_SbRecvOffs == 0, "m_SbRecvOffs == 0");
            // A length word cut in two is not kept: the base stays behind, so the next section
            // counts as following a loss and reading resumes at its first message start.
            if (!r.Has(2))
                return;
            const uint32_t uWord = r.U16();
            // A length word below 2 is malformed: the rest of the section
            // is ignored.
            if (uWord < 2 || uWord > m_PacketSize)
                return;
            m_SbRecvBuffer[0] = static_cast<uint8_t>(uWord);
            m_SbRecvBuffer[1] = static_cast<uint8_t>(uWord >> 8);
            m_SbRecvSize = uWord;
            m_SbRecvOffs = 2;
            m_SbRecvBase += 2;
        }
        const uint32_t uTake = std::min(m_SbRecvSize - m_SbRecvOffs, r.Remaining());
        r.Bytes(m_SbRecvBuffer + m_SbRecvOffs, uTake);
        m_SbRecvOffs += uTake;
        m_SbRecvBase += uTake;
        // The message goes on in the next section; offset and size keep the place.
        if (m_SbRecvOffs < m_SbRecvSize)
            return;
        // A full window makes room by dropping its oldest messages. The step is at least 2 and at
        // most what is used, so each round moves the head.
        while (m_SbRecvWindow->GetFreeSize() < m_SbRecvSize)
        {
            uint8_t aWord[2];
            if (!m_SbRecvWindow->PeekUsed(0, aWord, 2))
                break;
            const uint32_t uOld = aWord[0] | static_cast<uint32_t>(aWord[1]) << 8;
            m_SbRecvWindow->AdvanceHead(std::min(std::max(uOld, 2u), m_SbRecvWindow->GetUsedSize()));
        }
        m_SbRecvWindow->PokeFree(0, m_SbRecvBuffer, m_SbRecvSize);
        m_SbRecvWindow->AdvanceTail(m_SbRecvSize);
        m_SbRecvOffs = m_SbRecvSize = 0;
    }
}

// Queues one message behind a 16-bit word that counts itself: 10 bytes are stored as the word 12
// and take 12 bytes. When the window is full, older messages give way.
void SocketTarg::SendSb(const void* pBytes, uint32_t Size)
{
    if (!QOR_CHECK(Size < m_PacketSize, "Size < m_PacketSize") || !m_SbSendWindow)
        return;
    const uint32_t uNeed = Size + 2;
    if (m_SbSendWindow->GetFreeSize() < uNeed)
    {
        // The rest of a partly sent message first, then whole unsent
        // messages from the oldest; never the new one.
        const uint32_t uRest = std::min(m_SbSendSync - m_SbSendBase, m_SbSendWindow->GetUsedSize());
        // The base moves along with the dropped bytes, so the peer sees a jump in position and
        // restarts at a message boundary.
        m_SbSendWindow->AdvanceHead(uRest);
        m_SbSendBase += uRest;
        m_SbSendSync = m_SbSendBase;
    }
    while (m_SbSendWindow->GetFreeSize() < uNeed && m_SbSendWindow->GetUsedSize() >= 2)
    {
        uint8_t aWord[2];
        m_SbSendWindow->PeekUsed(0, aWord, 2);
        const uint32_t uWord =
            std::min(std::max(aWord[0] | static_cast<uint32_t>(aWord[1]) << 8, 2u), m_SbSendWindow->GetUsedSize());
        m_SbSendWindow->AdvanceHead(uWord);
        m_SbSendBase += uWord;
        // The base stands on a message start here, so both move by the same amount and stay equal.
        m_SbSendSync += uWord;
    }
    const uint32_t Word = Size + 2;
    if (!QOR_CHECK(Word <= 0xFFFF, "Size + sizeof(Word) == Word") || m_SbSendWindow->GetFreeSize() < uNeed)
        return;
    const uint8_t aWord[2] = {static_cast<uint8_t>(Word), static_cast<uint8_t>(Word >> 8)};
    m_SbSendWindow->PokeFree(0, aWord, 2);
    m_SbSendWindow->PokeFree(2, pBytes, Size);
    m_SbSendWindow->AdvanceTail(uNeed);
}

// Copies out the oldest complete message and returns its length without the word. pDest must hold
// up to m_PacketSize - 2 bytes. A result of 0 means nothing was waiting, or an empty message,
// which is consumed.
uint32_t SocketTarg::RecvSb(void* pDest)
{
    if (!m_SbRecvWindow || m_SbRecvWindow->GetUsedSize() < 2)
        return 0;
    uint8_t aWord[2];
    m_SbRecvWindow->PeekUsed(0, aWord, 2);
    const uint32_t uWord = aWord[0] | static_cast<uint32_t>(aWord[1]) << 8;
    if (uWord < 2 || m_SbRecvWindow->GetUsedSize() < uWord)
        return 0;
    m_SbRecvWindow->PeekUsed(2, pDest, uWord - 2);
    m_SbRecvWindow->AdvanceHead(uWord);
    return uWord - 2;
}

void SocketTarg::GetSendFill(uint32_t* puUsed, uint32_t* puCapacity) const
{
    *puUsed = m_MbSendWindow ? m_MbSendWindow->GetUsedSize() : 0;
    *puCapacity = m_MbSendWindow ? m_MbSendWindow->GetSize() : 0;
}

void SocketTarg::GetRecvFill(uint32_t* puUsed, uint32_t* puCapacity) const
{
    *puUsed = m_MbRecvWindow ? m_MbRecvWindow->GetUsedSize() : 0;
    *puCapacity = m_MbRecvWindow ? m_MbRecvWindow->GetSize() : 0;
}

// The window is a ring, so free space can come in two pieces. The caller fills them in order and
// then reports the count to WriteDone; four null pointers mean there is no window.
void SocketTarg::GetSendFreeParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const
{
    *Head_1 = *Stop_1 = *Head_2 = *Stop_2 = nullptr;
    if (m_MbSendWindow)
        m_MbSendWindow->GetFreeParts(Head_1, Stop_1, Head_2, Stop_2);
}

// Makes bytes already placed through GetSendFreeParts part of the stream. They are sent by a later
// Pump.
bool SocketTarg::WriteDone(uint32_t Size)
{
    if (!m_MbSendWindow)
        return false;
    // Stream positions are plain 32-bit numbers that are compared directly, so the socket stops
    // rather than let them wrap.
    if (uint64_t{m_MbSendStop} + Size > 0xFFFFFFFFu)
    {
        Kill(kResult_SocketShutdown);
        return false;
    }
    m_MbSendWindow->AdvanceTail(Size);
    m_MbSendStop += Size;
    return true;
}

// Shows only bytes that arrived without a gap; later ones wait beyond the window's tail. The
// caller reads and then calls ReadDone.
void SocketTarg::GetRecvUsedParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const
{
    *Head_1 = *Stop_1 = *Head_2 = *Stop_2 = nullptr;
    if (m_MbRecvWindow)
        m_MbRecvWindow->GetUsedParts(Head_1, Stop_1, Head_2, Stop_2);
}

// Frees the space read, which widens what RecvMbData will accept from then on.
void SocketTarg::ReadDone(uint32_t Size)
{
    if (!m_MbRecvWindow)
        return;
    m_MbRecvWindow->AdvanceHead(Size);
    m_MbRecvHead += Size;
}

// Has to come before the lock is sent, since the peer learns the key only from that packet.
void SocketTarg::SetSendKeyForTest(const uint8_t* pKey)
{
    if (m_SendKey)
        m_SendKey->SetKey(pKey);
}

// Acts as if the bytes had arrived in order; whatever exceeds the free space is cut off.
void SocketTarg::PutRecvForTest(const uint8_t* pBytes, uint32_t uSize)
{
    if (!m_MbRecvWindow)
        return;
    uSize = std::min(uSize, m_MbRecvWindow->GetFreeSize());
    m_MbRecvWindow->PokeFree(0, pBytes, uSize);
    m_MbRecvWindow->AdvanceTail(uSize);
    m_MbRecvStop += uSize;
    m_MbRecvTail = m_MbRecvStop;
}

// Changes the positions only. Windows and fragment lists are left alone, so they should be empty
// for the offsets to agree.
void SocketTarg::SetStreamPositionsForTest(uint32_t uSend, uint32_t uRecv)
{
    m_MbSendHead = m_MbSendSync = m_MbSendStop = uSend;
    m_MbRecvHead = m_MbRecvTail = m_MbRecvStop = uRecv;
}
} // namespace XPlatform
