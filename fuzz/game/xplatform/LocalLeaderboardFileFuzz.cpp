// Reads a local target's leaderboard file from arbitrary bytes. A text that
// reads is written back and read again: the second read succeeds and gives
// the same rows, and every name kept is a valid one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xplatform/Targ/Local/LocalLeaderboardFile.h"

using XPlatform::LocalLeaderboardFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    LocalLeaderboardFile file;
    if (!file.Parse(reinterpret_cast<const char*>(pData), uSize))
        return 0;
    if (file.rows.size() > LocalLeaderboardFile::kMaxRows)
        std::abort();
    for (const LocalLeaderboardFile::Row& row : file.rows)
    {
        if (row.columns.size() > LocalLeaderboardFile::kMaxColumns)
            std::abort();
        for (const auto& column : row.columns)
            if (!LocalLeaderboardFile::IsColumnName(column.first))
                std::abort();
    }
    const std::string text = file.Format();
    LocalLeaderboardFile again;
    if (!again.Parse(text.data(), text.size()) || again.rows.size() != file.rows.size())
        std::abort();
    for (size_t i = 0; i < file.rows.size(); ++i)
        if (again.rows[i].uGamerCode != file.rows[i].uGamerCode || again.rows[i].columns != file.rows[i].columns)
            std::abort();
    return 0;
}
