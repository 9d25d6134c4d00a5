// The finder: searches for online matches. The caller's request page, with
// the searching gamers added as "GamerList", is the open request; while the
// search runs the target inserts, updates and removes matches, kept in order
// of arrival. The matches outlive the finder: their holders keep them.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
class BridgeImpl;
class PortalImpl;

class FinderImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Finder;

    FinderImpl();

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Keeps the portal, its bridge and matron, the gamers and the request,
    // and becomes one of the portal's children. A missing portal or request
    // is reported and leaves the finder unlinked.
    void Setup(const std::vector<Handle<GamerImpl>>& gamers, const Handle<DataPageImpl>& request,
               PortalImpl* pPortal);

    // The match notices, then the cycle's pages, then the children.
    bool Despatch(const Handle<DataPageImpl>& page) override;

    const std::vector<Handle<MatchImpl>>& GetMatches() const { return m_Matches; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    PortalImpl* GetPortal() const { return m_pPortal; }
    BridgeImpl* GetBridge() const { return m_pBridge; }
    // The target's "auto_confab" setting.
    bool IsAutoConfab() const;

protected:
    void CacheForms() override;
    Handle<DataPageImpl> CreateOpenRequest() override;
    void OnEnded() override;

private:
    MatchImpl* FindMatch(uint64_t uConfabCode, size_t* pIndex = nullptr) const;
    void InsertMatch(const DataPageImpl& page);
    void UpdateMatch(const DataPageImpl& page);
    void RemoveMatch(const DataPageImpl& page);

    BridgeImpl* m_pBridge = nullptr;
    PortalImpl* m_pPortal = nullptr;
    Handle<DataPageImpl> m_Request;
    uint32_t m_ChangeCount = 1;
    std::vector<Handle<MatchImpl>> m_Matches;
    std::vector<Handle<GamerImpl>> m_SearchGamers;
    uint32_t m_InsertMatchCode = 0;
    uint32_t m_UpdateMatchCode = 0;
    uint32_t m_RemoveMatchCode = 0;
};
} // namespace XPlatform
