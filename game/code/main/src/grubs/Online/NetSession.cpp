/*
 * Copies the confab's lists of device codes and rivals into standard vectors; assign replaces
 * whatever the caller's vector held before the call.
 */
#include "grubs/Online/NetSession.h"

void ConfabNetSession::GetDeviceCodes(std::vector<uint64_t>& codes) const
{
    XtsVector<uint64_t> list;
    m_Confab.GetDeviceCodes(list);
    codes.assign(list.begin(), list.end());
}

std::vector<XPlatform::Rival> ConfabNetSession::GetRivals() const
{
    std::vector<XPlatform::Rival> rivals;
    const XtsVector<XPlatform::Rival> list = m_Confab.GetRivals();
    for (const XPlatform::Rival& rival : list)
        rivals.push_back(rival);
    return rivals;
}
