/*
 * Keeps the record of one player: setters fill in ids that are expected once and a mic mode,
 * talking state and ducking level that may change at any time. The final result cuts the link to
 * the confab. Other rivals are listed by code, not by handle, so listing one does not keep it
 * alive.
 */
#include "xplatform/Impl/RivalImpl.h"

#include <algorithm>

#include "xbase/XDebug.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_RivalRealm = RegisterRealm("XPlatform::RivalImpl");
[[maybe_unused]] const int32_t s_BuddyRealm = RegisterRealm("XPlatform::Buddy");
} // namespace

RivalImpl::RivalImpl(MethodImpl* pConfab, uint64_t uCode, const char* pszName, uint64_t uDeviceCode,
                     const Handle<ObjectImpl>& localGamer)
    : m_pConfab(pConfab), m_Code(uCode), m_Name(pszName ? pszName : ""), m_DeviceCode(uDeviceCode),
      m_LocalGamer(localGamer)
{
}

void RivalImpl::SetResult(Result uResult)
{
    if (m_Result != kResult_Pending)
        return;
    // The pointer holds no reference, so it is dropped together with the pending state; GetConfab
    // returns null from here on.
    m_pConfab = nullptr;
    m_Result = uResult;
}

void RivalImpl::SetUserID(uint32_t uId)
{
    QOR_CHECK(m_UserID == 0xFFFFFFFFu && uId != 0xFFFFFFFFu, "(m_UserID == ~0u) && (UserID != ~0u)");
    m_UserID = uId;
}

void RivalImpl::SetHeadID(uint32_t uId)
{
    // A player of this machine speaks into its own headset.
    if (IsLocal())
        return;
    QOR_CHECK(m_HeadID == 0xFFFFFFFFu && uId != 0xFFFFFFFFu, "(m_HeadID == ~0u) && (HeadID != ~0u)");
    m_HeadID = uId;
}

void RivalImpl::SetMicMode(MicModeEnum eMode)
{
    if (eMode != m_MicMode)
        m_MicMode = eMode;
}

void RivalImpl::SetTalking(bool bTalking)
{
    if (bTalking != m_Talking)
        m_Talking = bTalking;
}

void RivalImpl::SetDucking(float fLevel)
{
    // The time starts at 0, so the first call stores its values even when the level equals the
    // initial 1.0.
    if (fLevel != m_Ducking || m_DuckingTime != 500)
    {
        m_Ducking = fLevel;
        m_DuckingTime = 500;
    }
}

void RivalImpl::SetListed(const RivalImpl& other, bool bOn)
{
    // A code is stored at most once, so a single erase is enough to unlist a rival.
    const auto it = std::find(m_Codes.begin(), m_Codes.end(), other.GetCode());
    if (bOn && it == m_Codes.end())
        m_Codes.push_back(other.GetCode());
    else if (!bOn && it != m_Codes.end())
        m_Codes.erase(it);
}

bool RivalImpl::IsListed(const RivalImpl& other) const
{
    return std::find(m_Codes.begin(), m_Codes.end(), other.GetCode()) != m_Codes.end();
}
} // namespace XPlatform
