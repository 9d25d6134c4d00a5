// The online target's score cache ("special.dat") restored from arbitrary
// bytes over the project's 30 boards: every record kept has a pending byte
// of 0 or 1, a sort of -1, 0 or 1 and texts within their fields; the cache
// written back is 30 records, and reading it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/ScriptDatum.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"

using XPlatform::OnlineSteamLeaderboard;

namespace
{
Script::Datum* Config()
{
    static Script::Datum* s_pConfig = [] {
        std::ifstream in(std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/LeaderboardInfo.txt", std::ios::binary);
        const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string text = "config = {\n" + info + "}\n";
        return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "config");
    }();
    return s_pConfig;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (!Config())
        std::abort();
    OnlineSteamLeaderboard cache;
    cache.Init(nullptr, Config(), nullptr);
    cache.RestoreCache(pData, uSize);
    if (cache.GetNumberOfBoards() != 30 || !cache.HasPendingScores())
        std::abort();
    for (int32_t i = 0; i < cache.GetNumberOfBoards(); ++i)
    {
        const OnlineSteamLeaderboard::Record* pRecord = cache.GetRecord(i);
        if (!pRecord || pRecord->uPending > 1 || pRecord->nSort < -1 || pRecord->nSort > 1 ||
            pRecord->name.size() > 31 || pRecord->displayType.size() > 15 || pRecord->resetType.size() > 15)
            std::abort();
    }
    std::vector<uint8_t> written;
    cache.GetCache(written);
    if (written.size() != 30 * OnlineSteamLeaderboard::kRecordBytes)
        std::abort();
    OnlineSteamLeaderboard again;
    again.Init(nullptr, Config(), nullptr);
    again.RestoreCache(written.data(), written.size());
    std::vector<uint8_t> rewritten;
    again.GetCache(rewritten);
    if (rewritten != written)
        std::abort();
    return 0;
}
