// The portal: the service through which local players sign in. It opens
// with the bridge's logins, sends them to the target and keeps the list of
// signed-in gamers the target reports, with their bans and party flags.
// Storage, finder, confab and keyboards for gamers are its children.
//
// While it runs it pumps the achievement bookkeeping and every gamer's
// awarder. Readers see changes through the change counter, which every
// change of the gamer list or of a gamer's bans increments, and once more
// when the portal ends.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
class PortalImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Portal;
    // Logins the platform's sign-in prompt may offer.
    static constexpr uint32_t kMaxLogins = 4;

    PortalImpl();
    ~PortalImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Keeps the bridge and its matron, copies the logins, caches the
    // codes of the forms it receives and becomes one of the bridge's
    // children; the achievement bookkeeping learns of it.
    void Setup(const std::vector<Handle<LoginImpl>>& logins, BridgeImpl* pBridge);

    // "PortalPromptLoginReq" with a ticket.
    Handle<GopherImpl> PromptLogin();
    // Any page, with a ticket; the caller's handle is emptied.
    Handle<GopherImpl> Send(Handle<DataPageImpl>& page) { return MethodImpl::Send(page); }
    // A page of the form, with a ticket; an empty ticket for a missing form.
    Handle<GopherImpl> SendNamed(const char* pszForm);
    // An achievement for the gamer, to the bookkeeping.
    void Award(uint64_t uGamerCode, const char* pszName);
    GamerImpl* FindGamer(uint64_t uGamerCode) const;
    // Every gamer's awarder sends all its awards again.
    void ResendAwards();

    // The target's notices; the cycle's pages first, then the children.
    bool Despatch(const Handle<DataPageImpl>& page) override;

    const std::vector<Handle<GamerImpl>>& GetGamers() const { return m_Gamers; }
    const std::vector<Handle<LoginImpl>>& GetLogins() const { return m_Logins; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    uint32_t GetSocialNetworkCaps() const { return m_SocialNetworkCaps; }
    // True for index 0 or 1 when that bit of the capabilities is set.
    bool HasSocialNetworkCap(uint32_t uIndex) const { return uIndex < 2 && (m_SocialNetworkCaps & (1u << uIndex)) != 0; }
    BridgeImpl* GetBridge() const { return m_Bridge.Get(); }

protected:
    void OnKill() override;
    void FillOpenRequest(DataPageImpl& page) override;
    void UpdateRunning() override;
    void OnEnded() override;

private:
    void InsertGamer(const DataPageImpl& page);
    void UpdateGamer(const DataPageImpl& page);
    void RemoveGamer(const DataPageImpl& page);
    void ChangeBan(const DataPageImpl& page, bool bInsert);
    void PartyMembers(const DataPageImpl& page);

    Handle<BridgeImpl> m_Bridge;
    std::vector<Handle<LoginImpl>> m_Logins;
    uint32_t m_SocialNetworkCaps = 0;
    uint32_t m_ChangeCount = 1;
    std::vector<Handle<GamerImpl>> m_Gamers;
    uint32_t m_InsertGamerCode = 0;
    uint32_t m_UpdateGamerCode = 0;
    uint32_t m_RemoveGamerCode = 0;
    uint32_t m_InsertBanCode = 0;
    uint32_t m_RemoveBanCode = 0;
    uint32_t m_PartyMembersCode = 0;
    uint32_t m_SocialNetworkCapsCode = 0;
    uint32_t m_ResendAchievementsCode = 0;
    uint32_t m_ResendAwardsCode = 0;
    uint32_t m_DialogAckCode = 0;
};
} // namespace XPlatform
