// A signed-in gamer: one local player whom the target has signed in, with
// the platform identity (the 64-bit gamer code), a display name, the
// sign-in result, what the player is involved in, the account's bans and
// the player's awarder.
//
// The portal creates, updates and drops gamers from the target's notices;
// holders keep a gamer alive after the portal dropped it, with its final
// result. Screens poll the change counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/AwarderImpl.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/Impl/PlatformEnums.h"

namespace XPlatform
{
class PortalImpl;

class GamerImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Gamer;

    // Pending, change counter 1; tells the target the (empty) involvement
    // and creates the gamer's awarder. The portal is not counted.
    GamerImpl(PortalImpl* pPortal, uint64_t uGamerCode, const char* pszName, const Handle<LoginImpl>& login);
    ~GamerImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Ignored once the result is neither pending nor running; a final
    // result first clears the portal link, so no more notices go out.
    void SetResult(Result uResult);
    Result GetResult() const { return m_Result; }
    void SetTargetData(const Handle<DataPageImpl>& data) { m_TargetData = data; }
    Handle<DataPageImpl> GetTargetData() const { return m_TargetData; }
    // Counts as a change.
    void SetName(const char* pszName);
    std::string GetName() const { return m_Name; }
    const char* GetNameText() const { return m_Name.c_str(); }

    // Each change of the mask sends the whole mask to the target and counts
    // as a change; setting a set bit or clearing a clear one does nothing.
    void InsertInvolved(uint32_t uType);
    void RemoveInvolved(uint32_t uType);
    bool IsInvolved(uint32_t uType) const { return uType < 32 && (m_InvolvedMask & (1u << uType)) != 0; }
    // One ban bit; a change counts. No notice goes out. False (nothing
    // changed) for a type beyond the ban limit.
    bool Insert_Ban(uint32_t uType);
    bool Remove_Ban(uint32_t uType);
    bool TestBan(uint32_t uType) const { return uType <= kBanType_Limit && (m_BanMask & (1u << uType)) != 0; }

    // Sends "PortalSetOnlinePresence" through the portal with a ticket; an
    // empty ticket without a portal.
    Handle<GopherImpl> SetOnlinePresence(const char* pszMode);
    // Pushes "TargetUpdateInvolved" with the whole mask; nothing without a
    // portal or a matron.
    void TargetUpdateInvolved();

    // The portal is going: no more notices, and the awarder sends nothing.
    void DetachPortal();

    uint64_t GetGamerCode() const { return m_GamerCode; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    PortalImpl* GetPortal() const { return m_pPortal; }
    uint32_t GetBanMask() const { return m_BanMask; }
    uint32_t GetInvolvedMask() const { return m_InvolvedMask; }
    bool IsInParty() const { return m_InParty; }
    void SetInParty(bool bInParty) { m_InParty = bInParty; }
    const Handle<LoginImpl>& GetLogin() const { return m_Login; }
    const Handle<AwarderImpl>& GetAwarder() const { return m_Awarder; }

    // The platform's friends and blocked players of this gamer; searched by
    // code (each record's 64-bit code), handed out as copies.
    std::vector<Handle<ObjectImpl>> GetBuddies() const { return m_Buddies; }
    std::vector<Handle<ObjectImpl>> GetBlocks() const { return m_Blocks; }
    uint32_t GetBuddyCount() const { return static_cast<uint32_t>(m_Buddies.size()); }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_Blocks.size()); }
    Handle<ObjectImpl> FindBuddy(uint64_t uCode) const;
    Handle<ObjectImpl> FindBlock(uint64_t uCode) const;

private:
    PortalImpl* m_pPortal;
    uint64_t m_GamerCode;
    std::string m_Name;
    Handle<DataPageImpl> m_TargetData;
    Result m_Result = kResult_Pending;
    Handle<LoginImpl> m_Login;
    uint32_t m_ChangeCount = 1;
    std::vector<Handle<ObjectImpl>> m_Buddies;
    std::vector<Handle<ObjectImpl>> m_Blocks;
    uint32_t m_BanMask = 0;
    uint32_t m_InvolvedMask = 0;
    bool m_InParty = false;
    Handle<AwarderImpl> m_Awarder;
};
} // namespace XPlatform
