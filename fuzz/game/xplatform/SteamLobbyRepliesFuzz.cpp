// The service's answers to the lobby poll, a join, the lobby list and the
// heartbeat's entries from arbitrary bytes of its protocol: every reply the
// reader gives is read as each of them, and what a reader takes keeps
// within the lobby's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/online/XServiceReply.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbies.h"

namespace
{
void CheckData(const Steam::LobbyData& data)
{
    if (data.size() > Steam::LobbyClient::kMaxKeys)
        std::abort();
    for (const auto& [key, value] : data)
        if (key.empty() || key.size() > Steam::LobbyClient::kMaxKey || value.size() > Steam::LobbyClient::kMaxValue)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    XServiceReader reader;
    if (!reader.Feed(pData, uSize))
        return 0;
    XServiceReplyPtr reply;
    while (reader.Next(reply) == XServiceReader::kReply)
    {
        Steam::LobbyPoll poll;
        std::vector<Steam::InboxEntry> inbox;
        if (Steam::ReadLobbyPoll(*reply, 16, &poll, &inbox))
        {
            if (poll.members.size() > Steam::LobbyClient::kMaxMembers || poll.events.size() > Steam::LobbyClient::kMaxEvents ||
                inbox.size() > 16 || poll.uType > 3)
                std::abort();
            for (const Steam::LobbyMember& member : poll.members)
                if (member.id.GetKind() != Steam::CSteamID::kUser)
                    std::abort();
            CheckData(poll.data);
        }
        if (Steam::ReadLobbySnapshot(*reply, &poll))
            CheckData(poll.data);
        // The heartbeat's inbox entries and the administrator's notices.
        std::vector<Steam::InboxEntry> entries;
        if (Steam::ReadInboxEntries(*reply, 16, &entries) && entries.size() > 16)
            std::abort();
        for (const Steam::InboxEntry& entry : entries)
            if (entry.fields.size() > 16 || entry.Field("kind").size() > 256)
                std::abort();
        std::vector<Steam::ListedLobby> lobbies;
        if (Steam::ReadLobbyList(*reply, &lobbies))
        {
            if (lobbies.size() > Steam::LobbyClient::kMaxListed)
                std::abort();
            for (const Steam::ListedLobby& lobby : lobbies)
            {
                if (lobby.id.GetKind() != Steam::CSteamID::kLobby)
                    std::abort();
                CheckData(lobby.data);
            }
        }
    }
    return 0;
}
