// The leaderboard part of the online platform target's online service: it
// takes the leaderboard requests, the involvement changes and the
// leaderboard dialogs' answers, and the score cards a match leaves with.
// Until the service keeps leaderboards, a request is answered with a
// failure and a score card is dropped.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "xplatform/Impl/DataPageImpl.h"

namespace Script
{
class Datum;
}

namespace XPlatform
{
class CommonImpl;
class SwitchImpl;

class OnlineSteamLeaderboard
{
public:
    // The owner's forms and the switch through which answers go.
    void Init(const CommonImpl* pOwner, Script::Datum* pConfig, SwitchImpl* pSwitch);
    // The dispatch's answer: true when the page was the leaderboards' own.
    // "TargetUpdateInvolved" is recorded and answered false, so that the
    // system service records it too; a "DialogAck" of no leaderboard
    // dialog is answered false.
    bool Despatch(const Handle<DataPageImpl>& page);
    // One score card of a match, as the page of a multi-board write.
    void WriteCard(const DataPageImpl& card);
    void SetNoLobby(bool bNoLobby) { m_bNoLobby = bNoLobby; }
    void Tick() {}

    // The involvement mask last told for the gamer (0 when none).
    uint32_t GetInvolved(uint64_t uGamerCode) const;
    bool IsNoLobby() const { return m_bNoLobby; }

private:
    const CommonImpl* m_pOwner = nullptr;
    SwitchImpl* m_pSwitch = nullptr;
    bool m_bNoLobby = true;
    std::vector<std::pair<uint64_t, uint32_t>> m_Involved;
};
} // namespace XPlatform
