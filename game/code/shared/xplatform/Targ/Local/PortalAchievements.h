// The achievement bookkeeping the portal calls: one record per gamer with
// every achievement awarded to that gamer and its state, sent in one
// "PortalAwardAchievements" request per gamer, confirmed when the answer
// names them, and sent again after the retry delay otherwise. When a gamer
// joins, the platform is asked which achievements the gamer already holds
// ("PortalReadAchievements").
//
// One table for the process, on the main thread; a platform backend that
// keeps its own replaces it.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Impl/AwarderImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
class MatronImpl;

class PortalAchievements
{
public:
    // An achievement as an award: its name, the name's hash and its state
    // (rejected, outstanding or confirmed).
    using Item = AwarderImpl::Award;
    static constexpr uint32_t kItem_Rejected = AwarderImpl::kAward_Failed;
    static constexpr uint32_t kItem_Outstanding = AwarderImpl::kAward_Outstanding;
    static constexpr uint32_t kItem_Confirmed = AwarderImpl::kAward_Confirmed;
    struct Record
    {
        uint64_t uGamerCode;
        std::vector<Item> items;
        Handle<GopherImpl> awardTicket;
        Handle<GopherImpl> readTicket;
        uint32_t uNextSend;
    };
    static constexpr uint32_t kNever = 0xFFFFFFFFu;

    // The portal that is set up: requests go through it from now on, and
    // the table starts empty.
    static void Attach(MatronImpl* pMatron, MethodImpl* pPortal);
    // The portal's kill: forgets it and empties the table. A portal that is
    // not the attached one (an older one) changes nothing.
    static void Detach(const MethodImpl* pPortal);
    // Queues an achievement for the gamer once; a name already listed
    // changes nothing.
    static void Award(uint64_t uGamerCode, const char* pszName);
    // Asks the platform which achievements the gamer holds, unless a read
    // is in flight.
    static void ReadForGamer(uint64_t uGamerCode);
    // Everything to be sent again at the next pump.
    static void Resend();
    // The three steps of the portal's pump: sending, award answers, read
    // answers.
    static void Pump();

    static const std::vector<Record>& GetRecords();
    static const MethodImpl* GetPortal();
};

// Queues the named achievement for the gamer (nothing for an empty name).
void QueueGamerAchievement(uint64_t uGamerCode, const char* pszName);
} // namespace XPlatform
