// The umpire: tells the platform target when an online match enters and
// leaves play, with the players' score cards at those moments. It is opened
// for one confab and is one of its portal's children.
#pragma once

#include <cstdint>

#include "xbase/XBptree.h"
#include "xplatform/Impl/ConfabImpl.h"

namespace XPlatform
{
class BridgeImpl;
class PortalImpl;

class UmpireImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Umpire;

    UmpireImpl();

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Keeps the confab, takes the matron and bridge of the confab's portal
    // and becomes one of the portal's children. A missing portal is
    // reported and leaves the umpire unlinked.
    void Setup(const Handle<ConfabImpl>& confab, PortalImpl* pPortal);

    // The player's card; a second card for the same player replaces the
    // first.
    void SetScoreCard(uint64_t uGamerCode, const Handle<DataPageImpl>& card);
    // "UmpireEnterPlay" and "UmpireLeavePlay": the cards held, in ascending
    // order of the players' codes, then none are held. Neither looks at the
    // umpire's state nor waits for an answer.
    void EnterPlay() { SendCards("UmpireEnterPlay"); }
    void LeavePlay() { SendCards("UmpireLeavePlay"); }
    uint32_t GetScoreCardCount() const { return m_ScoreCards.GetCount(); }

    const Handle<ConfabImpl>& GetConfab() const { return m_Confab; }
    PortalImpl* GetPortal() const { return m_pPortal; }
    BridgeImpl* GetBridge() const { return m_pBridge; }

private:
    void SendCards(const char* pszForm);

    BridgeImpl* m_pBridge = nullptr;
    PortalImpl* m_pPortal = nullptr;
    Handle<ConfabImpl> m_Confab;
    XBptree<uint64_t, Handle<DataPageImpl>, 4> m_ScoreCards;
};
} // namespace XPlatform
