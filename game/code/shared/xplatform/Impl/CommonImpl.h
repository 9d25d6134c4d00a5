// The services of a platform target: the common base, and the online,
// system and persistence services whose platform subclasses keep these
// class identities.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class DataDictImpl;
class DataPageImpl;

// A leaderboard's sort, as the target files give it: -1 the lower score is
// better, 1 the higher, 0 the latest wins. Whether a new score loses to the
// one already kept, so that the kept one stands (a mission played again
// more slowly leaves its best time).
inline bool ScoreLosesToKept(int32_t nSort, int64_t nScore, int64_t nKept)
{
    return nSort < 0 ? nScore >= nKept : nSort > 0 && nScore <= nKept;
}

// The forms every service recognises, in cache order.
#define XPLATFORM_SERVICE_FORMS(X)                                                                                     \
    X(DialogAck) X(TranslationAck) X(BridgeOpenReq) X(BridgeKillReq) X(PortalOpenReq) X(PortalKillReq)                 \
    X(PortalSetOnlinePresence) X(PortalAwardAchievements) X(PortalReadAchievements) X(PortalGivePlayerAwards)          \
    X(PortalOnlineAccessReq) X(PortalOnlineMultiAccessReq) X(PortalLeaderboardsAccessReq)                              \
    X(PortalWriteMultiLeaderboard) X(PortalWriteLeaderboard) X(PortalReadLeaderboard) X(PortalReadLeaderboardRst)      \
    X(PortalPromptLoginReq) X(PortalTextVerify) X(PortalPostSocialNetworkLink) X(FinderAnnounceReq)                    \
    X(FinderDiscoverReq) X(FinderKillReq) X(FinderCanAdvertise) X(ConfabOpenReq) X(ConfabData) X(ConfabKillReq)        \
    X(ConfabReservationReq) X(ConfabReservationRst) X(ConfabVoiceEnable) X(ConfabVoiceSetMicMode)                      \
    X(ConfabVoiceSetMuted) X(ConfabVoiceSetMicOffDelay) X(ConfabVoiceUseSpeakers) X(ConfabVoiceUseHeadset)             \
    X(ConfabVoiceActivateMicrophone) X(ConfabMatchData) X(UmpireOpenReq) X(UmpireKillReq) X(UmpireEnterPlay)           \
    X(UmpireLeavePlay) X(TargetInsertRival) X(TargetRemoveRival) X(TargetSetNamedValue) X(TargetConfabRst)             \
    X(TargetUpdateInvolved) X(AchievementsReq) X(InvitesReq) X(InviteCheck) X(CheckForInvitesReq) X(GamerDetailsReq)   \
    X(CommunitySessionsReq) X(VoiceChannelSelectorReq) X(OskOpenReq) X(OskDataDen) X(OskKillReq) X(VkInputOpenAck)     \
    X(VkInputDataSyn) X(VkInputKillAck) X(StorageOpenReq) X(StorageOpenAck) X(StorageEnumReq) X(StorageEnumAck)        \
    X(StorageLoadReq) X(StorageLoadAck) X(StorageSaveReq) X(StorageSaveAck) X(PartyMembersReq) X(InviteParty)          \
    X(LeaderboardsEnumReq) X(ControllerConnection) X(ListDLCEnumReq) X(ServerTimeReq)

enum ServiceForm : uint32_t
{
#define XPLATFORM_SERVICE_FORM_ENUM(name) kForm_##name,
    XPLATFORM_SERVICE_FORMS(XPLATFORM_SERVICE_FORM_ENUM)
#undef XPLATFORM_SERVICE_FORM_ENUM
        kForm_Count
};

// The form names in cache order.
const char* GetServiceFormName(uint32_t uForm);

class CommonImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Common;

    ~CommonImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Runs on the switch's worker thread; does nothing here.
    virtual void Pump() {}
    // True when the service handled the page; false here.
    virtual bool Despatch(const Handle<DataPageImpl>& page);

    // Takes references on the configuration and the dictionary and caches
    // the code of every service form (a missing one reports "Code != 0" and
    // keeps 0).
    void Init(Script::Datum* pConfig, DataDictImpl* pDict);
    Handle<DataPageImpl> CreatePage(const char* pszName) const;

    uint32_t GetFormCode(ServiceForm eForm) const { return m_aCodes[eForm]; }
    bool IsForm(const DataPageImpl& page, ServiceForm eForm) const;
    Script::Datum* GetConfig() const { return m_pConfig; }
    const Handle<DataDictImpl>& GetDict() const { return m_Dict; }

private:
    Script::Datum* m_pConfig = nullptr;
    Handle<DataDictImpl> m_Dict;
    uint32_t m_aCodes[kForm_Count] = {};
};

class OnlineImpl : public CommonImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Online;

    ~OnlineImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || CommonImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // The common Init, the meter cleared, the extra datum kept.
    void Init(Script::Datum* pConfig, DataDictImpl* pDict, Script::Datum* pExtra);

    // The meter is set on the worker and added to on the main thread, so
    // its three numbers change together under one small lock.
    void SetMeter(uint32_t uDivisor, uint32_t uBase);
    void AddMeter(uint32_t uAmount);
    // (base + accumulated) / divisor; the largest finite float for a
    // divisor of 0.
    float GetMeter() const;

    Script::Datum* GetExtra() const { return m_pExtra; }

private:
    mutable std::mutex m_MeterLock;
    uint32_t m_Divisor = 0;
    uint32_t m_Base = 0;
    uint32_t m_Accumulated = 0;
    Script::Datum* m_pExtra = nullptr;
};

class SystemImpl : public CommonImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_System;
    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || CommonImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }
};

class PersistImpl : public CommonImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Persist;
    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || CommonImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }
};
} // namespace XPlatform
