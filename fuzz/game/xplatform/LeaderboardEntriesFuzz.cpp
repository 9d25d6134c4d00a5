// A leaderboard download's answer from arbitrary bytes: the service's reply
// reader takes the bytes in pieces, and each whole reply goes to the
// client's conversion into entries. What it accepts is at most 250 entries,
// each with a user identity, a rank from 1, a name that is one (or none);
// what it refuses leaves no entry behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/online/XServiceReply.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    XServiceReader reader;
    if (!reader.Feed(pData, uSize))
        return 0;
    XServiceReplyPtr reply;
    while (reader.Next(reply) == XServiceReader::kReply)
    {
        int32_t nTotal = -1;
        std::vector<Steam::Client::LeaderboardEntry> entries;
        const bool bRead = Steam::Client::ReadDownloadedEntries(*reply, &nTotal, entries);
        if (!bRead)
            continue;
        if (entries.size() > static_cast<size_t>(Steam::Client::kMaxDownloadedEntries) || nTotal < 0)
            std::abort();
        for (const Steam::Client::LeaderboardEntry& entry : entries)
            if (entry.nRank < 1 || !entry.user.IsValid() || (!entry.name.empty() && !Steam::Client::IsPersonaName(entry.name)))
                std::abort();
    }
    return 0;
}
