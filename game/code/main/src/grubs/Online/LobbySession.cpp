/*
 * Copies the confab's players, in their order, into plain records that hold no platform types.
 */
#include "grubs/Online/LobbySession.h"

#include "xbase/XString.h"

std::vector<LobbyRival> ConfabLobbySession::GetRivals() const
{
    std::vector<LobbyRival> rivals;
    const XtsVector<XPlatform::Rival> list = m_Confab.GetRivals();
    for (const XPlatform::Rival& rival : list)
    {
        LobbyRival entry;
        entry.uCode = rival.GetCode();
        entry.uDevice = rival.GetDeviceCode();
        entry.bLocal = rival.IsLocal();
        const XString name = rival.GetName();
        // Passing the length means the copy does not rely on a terminator.
        entry.name.assign(static_cast<const char*>(name), name.GetLength());
        rivals.push_back(std::move(entry));
    }
    return rivals;
}
