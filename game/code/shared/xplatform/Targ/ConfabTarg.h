// One online session (a confab) on the platform side: one remote peer per
// device of the session, the own device included through a loop-back, so
// that every device is connected to every device. One device is the
// master: it admits new devices once every device has confirmed a link to
// them, reserves their rivals with the platform target, and decides kicks.
//
// What travels between devices becomes pages for the game (rivals inserted
// and removed, match messages, the open acknowledgement, the stop notice,
// master changes), pushed onto the switch's main pipe, and pages for the
// platform target (rivals, reservations, connection requests), handed to
// the switch's Deliver.
//
// Remotes are outside input. Session-control pages are taken only from
// whoever may send them: a link or drop only when it names the sending
// remote's own device as its source, a sync or device kick only from the
// master's remote (on the master, its loop-back), and the lock, roam and
// rival-kick requests only from the own game (Despatch), never from a
// remote.
//
// Everything runs on the switch's worker thread; nothing is locked.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorPtr.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/RemoteTarg.h"

class IXCryptPriKey;

namespace Script
{
class Datum;
}

namespace XPlatform
{
class SwitchImpl;

class ConfabTarg final : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Confab;

    // Each open phase: the master's description, then this device's
    // admission.
    static constexpr uint32_t kOpenPhase = 30000;
    // How long a kicked remote is kept pumping.
    static constexpr uint32_t kKickLinger = 5000;

    // Holds the settings (passed to every socket), the dictionary, the
    // switch, this device's confab data and the target's confab data. The
    // key pair is generated here (544-bit modulus) unless one is given,
    // which tests and fuzz targets share to skip the generation.
    ConfabTarg(Script::Datum* pSettings, DataDictImpl* pDict, SwitchImpl* pSwitch,
               const Handle<DataPageImpl>& localData, const Handle<DataPageImpl>& targetData,
               IXCryptPriKey* pKeyPair = nullptr);
    // Every remote is killed with kResult_Success.
    ~ConfabTarg() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // The current step, then the kick list.
    void Pump();
    // A page of the session from the own game or the platform target;
    // false for any other form.
    bool Despatch(const Handle<DataPageImpl>& page);
    // What a pass does with each page taken from a remote: match and rival
    // messages to the game, target messages to the platform target, the
    // rest handled as coming from that remote.
    void Route(RemoteTarg* pFrom, Handle<DataPageImpl> page);
    // Attaches a new socket: refused (killed with kResult_ConfabLocked)
    // while locked.
    void InsertSocket(SocketTarg* pSocket);
    // The answer to the reservation request being handed out.
    void RespondYes();
    void RespondNo();
    // The first remote holding the rival is killed with kResult_ConfabKicked.
    void Kill(uint64_t uRivalCode);
    void SetNextMaster(uint64_t uRivalCode) { m_NextMaster = uRivalCode; }
    void SetConfabCode(uint64_t uCode);
    // The first rival of the master's device; 0 when none.
    uint64_t GetMasterRivalCode() const;

    bool IsLocked() const { return m_Locked != 0; }
    bool IsRoaming() const { return m_Roam != 0; }
    bool IsOpen() const;
    bool IsStopped() const { return m_Step == &ConfabTarg::Pump_Stopped; }
    bool IsMaster() const { return m_Master && IsLoopBack(*m_Master); }
    uint64_t GetDeviceCode() const { return m_DeviceCode; }
    uint64_t GetConfabCode() const { return m_ConfabCode; }
    uint32_t GetRemoteCount() const { return static_cast<uint32_t>(m_Remotes.size()); }
    RemoteTarg* GetRemote(uint32_t uIndex) const { return m_Remotes[uIndex].remote.Get(); }
    // The remote of the device, or null.
    RemoteTarg* FindDevice(uint64_t uDeviceCode) const;
    const Handle<RemoteTarg>& GetMaster() const { return m_Master; }
    const std::vector<uint64_t>& GetReservations() const { return m_Reservations; }
    uint32_t GetKickListSize() const { return static_cast<uint32_t>(m_KickList.size()); }
    IXCryptPriKey* GetKeyPair() const { return m_KeyPair.Get(); }

    static bool IsLoopBack(const RemoteTarg& remote)
    {
        return remote.GetThisDeviceCode() == remote.GetThatDeviceCode();
    }

private:
    using Step = void (ConfabTarg::*)();
    // Session forms, looked up in the dictionary at creation.
    enum Form : uint32_t
    {
        kData,
        kLink,
        kDrop,
        kSync,
        kLockReq,
        kRoamReq,
        kMatchMessage,
        kRivalMessage,
        kRivalKickReq,
        kDeviceKick,
        kTargetMessage,
        kFormCount
    };
    struct Entry
    {
        Handle<RemoteTarg> remote;
        // Its link has been announced since its confab data arrived.
        bool bAnnounced = false;
        // Its rivals have been told to the game (its sync came).
        bool bInserted = false;
    };
    struct Kicked
    {
        uint32_t uExpiry;
        Handle<RemoteTarg> remote;
    };

    void Pump_Born();
    void Pump_WaitMaster();
    void Pump_WaitOthers();
    void Pump_Open_Free();
    void Pump_Open_Lock();
    void Pump_Stopped() {}
    void Pump_Remotes();
    // What a remote that stopped had already brought whole: its match,
    // rival and target messages, in the order sent, go where they would
    // have gone; its session pages change nothing now that it has gone.
    void Route_Leftovers(RemoteTarg& remote);
    bool Pump_Master();
    void Pump_KickList();

    // pFrom is the remote the page came from, null for the own game.
    bool Handle_Page(RemoteTarg* pFrom, const Handle<DataPageImpl>& page);
    void Despatch_ConfabData(const Handle<DataPageImpl>& page);
    void Despatch_ConfabLink(const DataPageImpl& page);
    void Despatch_ConfabDrop(const DataPageImpl& page);
    void Despatch_ConfabSync(const DataPageImpl& page);
    void Despatch_ConfabLockReq(const DataPageImpl& page);
    void Despatch_ConfabRivalMessage(const Handle<DataPageImpl>& page);
    void Despatch_ConfabRivalKick(const DataPageImpl& page);
    void Despatch_ConfabDeviceKick(const DataPageImpl& page);
    void Admit();
    // Reserves the newcomer's rivals; false when refused.
    bool Reserve(RemoteTarg& remote);

    void Stop(Result uResult);
    void ToGame(Handle<DataPageImpl> page);
    void ToTarget(const Handle<DataPageImpl>& page);
    Handle<DataPageImpl> MakePage(const char* pszForm) const;
    Handle<DataPageImpl> MakeCodes(Form eForm, uint64_t uSource, uint64_t uTarget) const;
    void SendAll(const Handle<DataPageImpl>& page, bool bRunningOnly);
    Entry* FindEntry(const RemoteTarg* pRemote);
    RemoteTarg* FindRival(uint64_t uRivalCode) const;
    bool IsForm(const DataPageImpl& page, Form eForm) const;

    Step m_Step = &ConfabTarg::Pump_Born;
    uint32_t m_Deadline = 0;
    SwitchImpl* m_pSwitch = nullptr;
    Script::Datum* m_pSettings = nullptr;
    Handle<DataDictImpl> m_Dict;
    Handle<DataPageImpl> m_LocalData;
    Handle<DataPageImpl> m_ConfabPage;
    uint64_t m_DeviceCode = 0;
    uint64_t m_ConfabCode = 0;
    Handle<RemoteTarg> m_Master;
    uint8_t m_Locked = 1;
    uint8_t m_Roam = 0;
    std::vector<Entry> m_Remotes;
    uint32_t m_aCodes[kFormCount] = {};
    QorPtr<IXCryptPriKey> m_KeyPair;
    int32_t m_Response = 0;
    std::vector<uint64_t> m_Reservations;
    std::vector<Kicked> m_KickList;
    uint64_t m_NextMaster = 0;
};
} // namespace XPlatform
