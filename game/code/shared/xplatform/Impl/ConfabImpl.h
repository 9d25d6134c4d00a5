// The confab: the game-side session of a lobby or an online match. It keeps
// the rivals (the players of every machine in the session), carries match
// messages between the machines, and exchanges voice settings and voice
// data, which it plays through the engine's audio manager. One is open at a
// time; it is one of its bridge's children and lives on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Impl/DataSizeImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/PlatformEnums.h"
#include "xplatform/Impl/RivalImpl.h"

class IXAudioManager;

namespace XPlatform
{
class BridgeImpl;
class PortalImpl;

class ConfabImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Confab;
    // Voices are opened at this rate.
    static constexpr uint32_t kVoiceRate = 11025;
    // How long voice data marks its rival as talking, and the ducking time
    // EnableDucking sets.
    static constexpr uint32_t kTalkMs = 500;

    ConfabImpl();
    ~ConfabImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Keeps the portal, its matron and bridge, and the match, and becomes
    // one of the bridge's children. A missing match or portal is reported
    // and leaves the confab unlinked.
    void Setup(PortalImpl* pPortal, const Handle<MatchImpl>& match);
    // The audio manager voices go to (borrowed; null plays nothing).
    void SetAudioManager(IXAudioManager* pAudio) { m_pAudio = pAudio; }

    bool Despatch(const Handle<DataPageImpl>& page) override;
    void Pump() override;

    void SetMatchData(const Handle<DataPageImpl>& page);
    // Wraps the message and sends it; its byte size goes to the send meter.
    // The caller's handle is emptied. An empty page sends nothing.
    void Send(Handle<DataPageImpl>& page);
    // The first received message of the form (taken, or only copied by
    // Peek); any form for RecvAny. The handle is left as it was when none.
    bool Recv(const char* pszForm, Handle<DataPageImpl>& page);
    bool Peek(const char* pszForm, Handle<DataPageImpl>& page) const;
    bool RecvAny(Handle<DataPageImpl>& page);
    // The same by the form's name hash; a hash of 0 finds nothing.
    bool RecvByHash(uint32_t uFormHash, Handle<DataPageImpl>& page);
    bool PeekByHash(uint32_t uFormHash, Handle<DataPageImpl>& page) const;
    // The same, with the device the message came from as the receiving
    // side stamped it (0 when unknown); never what the sender claimed.
    bool RecvByHash(uint32_t uFormHash, Handle<DataPageImpl>& page, uint64_t* puSourceDevice);
    void SetRoam(bool bYesNo) { SendYesNo("ConfabRoamReq", bYesNo); }
    void SetLock(bool bYesNo) { SendYesNo("ConfabLockReq", bYesNo); }
    void Kick(const RivalImpl* pKicker, const RivalImpl* pKicked);

    RivalImpl* FindRival(uint64_t uRivalCode) const;
    bool HasRemoteRival() const;
    // The devices of the rivals still in the session, each once.
    void GetDeviceCodes(std::vector<uint64_t>& codes) const;
    float GetSendRate() const;

    void VoiceEnable(RivalImpl* pRival, uint32_t uUserId, uint32_t uHeadId);
    void VoiceActivateMicrophone(RivalImpl* pRival, bool bOn);
    void VoiceSetOffDelay(RivalImpl* pRival, uint32_t uMs);
    void VoiceSetMicMode(RivalImpl* pRival, MicModeEnum eMode);
    void VoiceUseHeadset(const RivalImpl* pSource, const RivalImpl* pTarget, bool bYesNo);
    void VoiceUseSpeakers(const RivalImpl* pRival, bool bYesNo);
    void EnableDucking(float fLevel);

    const std::vector<Handle<RivalImpl>>& GetRivals() const { return m_Rivals; }
    const Handle<MatchImpl>& GetMatch() const { return m_Match; }
    bool IsMaster() const { return m_Master != 0; }
    uint64_t GetDeviceCode() const { return m_DeviceCode; }
    // The master's device, as the session last told it (0 before).
    uint64_t GetMasterDeviceCode() const { return m_MasterDevice; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    PortalImpl* GetPortal() const { return m_pPortal; }
    BridgeImpl* GetBridge() const { return m_pBridge; }
    float GetDuckLevel() const { return m_DuckLevel; }
    uint32_t GetDuckMs() const { return m_DuckMs; }
    uint32_t GetUnduckTime() const { return m_UnduckTime; }
    uint32_t GetMessageCount() const;

protected:
    void CacheForms() override;
    void FillOpenRequest(DataPageImpl& page) override;
    void OnKill() override;
    void OnEnded() override;

private:
    enum Form : uint32_t
    {
        kInsertRival,
        kRemoveRival,
        kOpenAck,
        kKillAck,
        kStopRst,
        kMasterSyn,
        kMatchMessage,
        kRivalMessage,
        kVoiceUseSpeakers,
        kVoiceUseHeadset,
        kVoiceData,
        kVoiceSetMicMode,
        kVoiceSetMuted,
        kFormCount
    };

    void SendYesNo(const char* pszForm, bool bYesNo);
    // A page of the form with "RivalCode" set; empty when the form is
    // missing.
    Handle<DataPageImpl> RivalPage(const char* pszForm, const RivalImpl& rival);
    void InsertRival(const DataPageImpl& page);
    void RemoveRival(const DataPageImpl& page);
    void PlayVoice(const DataPageImpl& page);
    void StopVoice(const RivalImpl& rival);
    size_t FindMessage(uint32_t uCode) const;

    BridgeImpl* m_pBridge = nullptr;
    PortalImpl* m_pPortal = nullptr;
    Handle<MatchImpl> m_Match;
    IXAudioManager* m_pAudio = nullptr;
    uint8_t m_Master = 0;
    uint32_t m_ChangeCount = 1;
    uint64_t m_DeviceCode = 0;
    uint64_t m_MasterDevice = 0;
    uint32_t m_aCodes[kFormCount] = {};
    std::vector<Handle<RivalImpl>> m_Rivals;
    // Taken messages leave empty slots until the next pump.
    std::vector<Handle<DataPageImpl>> m_Messages;
    // The device each message came from, beside it.
    std::vector<uint64_t> m_MessageSources;
    Handle<DataSizeImpl> m_Sizer;
    float m_DuckLevel = 1.0f;
    uint32_t m_DuckMs = 0;
    uint32_t m_UnduckTime = 0xFFFFFFFFu;
};
} // namespace XPlatform
