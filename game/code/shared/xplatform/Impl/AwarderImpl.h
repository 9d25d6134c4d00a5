// The awarder: one gamer's queue of player awards (platform rewards such as
// gamer pictures) that the game granted and the platform has not confirmed.
//
// The portal lets every awarder send what is outstanding in one request and
// read the answer on each of its pumps. Confirmed awards stay listed so that
// a name is never granted twice; failed ones go again after the configured
// delay ("?player_award_retry_delay", milliseconds, 0 when absent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
class PortalImpl;

class AwarderImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Awarder;

    enum AwardState : uint32_t
    {
        kAward_Failed = 0,
        kAward_Outstanding = 1,
        kAward_Confirmed = 2,
    };
    struct Award
    {
        std::string name;
        uint32_t uHash;
        uint32_t uState;
    };
    // "Nothing to send".
    static constexpr uint32_t kNever = 0xFFFFFFFFu;

    // The portal is not counted: the portal clears the link before it goes.
    AwarderImpl(PortalImpl* pPortal, uint64_t uGamerCode, const char* pszGamerName);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    std::string GetName() const { return m_GamerName; }
    uint64_t GetGamerCode() const { return m_GamerCode; }
    // Queues the award unless one of the same name hash is listed, in any
    // state.
    void AddAward(const char* pszName);
    // Every award to be sent again, at the next pump.
    void ResendAll();
    // Sends the awards not yet confirmed, when no request is in flight and
    // the clock is past the next send time.
    void Send();
    // Takes the answer of the request in flight, once it has one.
    void Poll();

    void DetachPortal() { m_pPortal = nullptr; }
    const std::vector<Award>& GetAwards() const { return m_Awards; }
    uint32_t GetNextSendTime() const { return m_NextSend; }
    const Handle<GopherImpl>& GetTicket() const { return m_Ticket; }

private:
    PortalImpl* m_pPortal;
    uint64_t m_GamerCode;
    std::string m_GamerName;
    std::vector<Award> m_Awards;
    Handle<GopherImpl> m_Ticket;
    uint32_t m_NextSend = kNever;
};
} // namespace XPlatform
