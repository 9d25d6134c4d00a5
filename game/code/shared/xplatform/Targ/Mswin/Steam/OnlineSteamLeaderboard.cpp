#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
void OnlineSteamLeaderboard::Init(const CommonImpl* pOwner, Script::Datum*, SwitchImpl* pSwitch)
{
    m_pOwner = pOwner;
    m_pSwitch = pSwitch;
}

uint32_t OnlineSteamLeaderboard::GetInvolved(uint64_t uGamerCode) const
{
    for (const auto& [uCode, uMask] : m_Involved)
        if (uCode == uGamerCode)
            return uMask;
    return 0;
}

void OnlineSteamLeaderboard::WriteCard(const DataPageImpl&)
{
    // No leaderboards are kept by the service yet: the card is dropped.
}

bool OnlineSteamLeaderboard::Despatch(const Handle<DataPageImpl>& page)
{
    if (!m_pOwner || !page)
        return false;
    const DataPageImpl& p = *page;
    if (m_pOwner->IsForm(p, kForm_TargetUpdateInvolved))
    {
        const uint64_t uGamer = p.MustGetUint64("GamerCode");
        const uint32_t uMask = p.MustGetUint32("Involved");
        bool bKnown = false;
        for (auto& entry : m_Involved)
            if (entry.first == uGamer)
            {
                entry.second = uMask;
                bKnown = true;
            }
        if (!bKnown)
            m_Involved.emplace_back(uGamer, uMask);
        return false;
    }
    if (m_pOwner->IsForm(p, kForm_DialogAck))
        return false;
    static const ServiceForm c_aRequests[] = {kForm_PortalLeaderboardsAccessReq, kForm_LeaderboardsEnumReq,
                                              kForm_PortalWriteMultiLeaderboard, kForm_PortalWriteLeaderboard,
                                              kForm_PortalReadLeaderboard, kForm_PortalReadLeaderboardRst};
    for (const ServiceForm eForm : c_aRequests)
    {
        if (!m_pOwner->IsForm(p, eForm))
            continue;
        // A ticketed request is told it failed, so nobody waits for it.
        uint32_t uGophid = 0;
        if (eForm != kForm_PortalReadLeaderboardRst && p.GetUint32("Gophid", uGophid) == kResult_Success && m_pSwitch)
        {
            Handle<DataPageImpl> answer = m_pOwner->CreatePage("TargetAnswer");
            if (QOR_CHECK(answer, "DataForm != 0"))
            {
                answer->MustSetUint32("Gophid", uGophid);
                answer->MustSetUint32("Result", kResult_Failure);
                m_pSwitch->PostToMethods(answer);
            }
        }
        return true;
    }
    return false;
}
} // namespace XPlatform
