/*
 * Turns leaderboard text into rows and back, and changes single values in between. Parse takes the
 * text a line at a time through the bounded reader, splits each line at its spaces and adds a row
 * once the whole line has passed its checks; Set adds or overwrites one value, and Format writes
 * the rows in list order. Parse and Set share the name rule and the caps on rows and columns.
 * Parse adds to the rows already held and does not clear them, so it wants a fresh object: a gamer
 * already present counts as listed twice.
 */
#include "xplatform/Targ/Local/LocalLeaderboardFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "xbase/XBoundedReader.h"

namespace XPlatform
{
namespace
{
constexpr const char* c_pszHeader = "leaderboard 1";
constexpr const char* c_pszRow = "row";
// "row", the code, and every column as name and number, each after a space.
constexpr uint32_t c_uMaxLine = static_cast<uint32_t>(
    3 + 21 + LocalLeaderboardFile::kMaxColumns * (1 + LocalLeaderboardFile::kMaxColumnName + 1 + 20));

bool IsNameOf(const std::string& name, size_t uMax)
{
    // The ranges are spelled out so that the locale has no say. A dot, slash or space fails, which
    // keeps PathOf to one folder and lets a line split at its spaces.
    return !name.empty() && name.size() <= uMax && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The words of a line, split at single spaces; false for an empty word.
bool SplitWords(const char* pLine, uint32_t uLength, std::vector<std::string>& words)
{
    words.clear();
    uint32_t uStart = 0;
    // Runs one step past the end, so the last word is closed as if a space followed it: "row 7 A
    // 5" closes words at 3, 5, 7 and 9.
    for (uint32_t i = 0; i <= uLength; ++i)
    {
        if (i < uLength && pLine[i] != ' ')
            continue;
        // Catches a leading, doubled or trailing space.
        if (i == uStart)
            return false;
        words.emplace_back(pLine + uStart, i - uStart);
        uStart = i + 1;
    }
    return true;
}

template <class T>
bool ReadNumber(const std::string& word, T& value)
{
    // The whole word must be used up, so "12x" fails, as does a number too large for T. A minus
    // sign passes only for a signed T.
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}
} // namespace

bool LocalLeaderboardFile::IsBoardName(const std::string& name)
{
    return IsNameOf(name, kMaxBoardName);
}

bool LocalLeaderboardFile::IsColumnName(const std::string& name)
{
    return IsNameOf(name, kMaxColumnName);
}

std::string LocalLeaderboardFile::PathOf(const std::string& board)
{
    return IsBoardName(board) ? "Leaderboards/" + board + ".txt" : std::string();
}

const LocalLeaderboardFile::Row* LocalLeaderboardFile::Find(uint64_t uGamerCode) const
{
    for (const Row& row : rows)
        if (row.uGamerCode == uGamerCode)
            return &row;
    return nullptr;
}

bool LocalLeaderboardFile::Set(uint64_t uGamerCode, const std::string& column, int64_t nValue)
{
    if (!IsColumnName(column))
        return false;
    auto itRow = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.uGamerCode == uGamerCode; });
    if (itRow == rows.end())
    {
        if (rows.size() >= kMaxRows)
            return false;
        // A new row has no columns, so the column cap below cannot refuse it: a false return never
        // leaves an empty row behind.
        itRow = rows.insert(rows.end(), Row{uGamerCode, {}});
    }
    // Taken after the insert, which may move the rows in memory.
    Row* pRow = &*itRow;
    for (Column& entry : pRow->columns)
        if (entry.first == column)
        {
            entry.second = nValue;
            return true;
        }
    if (pRow->columns.size() >= kMaxColumns)
        return false;
    pRow->columns.emplace_back(column, nValue);
    return true;
}

bool LocalLeaderboardFile::Parse(const char* pText, size_t uSize)
{
    // The cap also ensures that the cast to 32 bits below loses nothing.
    if (uSize > kMaxBytes || (uSize && !pText))
        return false;
    XBoundedReader reader(pText, static_cast<uint32_t>(uSize));
    const char* pLine = nullptr;
    uint32_t uLength = 0;
    if (!reader.Line(&pLine, &uLength, c_uMaxLine) || uLength != std::strlen(c_pszHeader) ||
        std::memcmp(pLine, c_pszHeader, uLength) != 0)
        return false;
    std::vector<std::string> words;
    while (reader.Line(&pLine, &uLength, c_uMaxLine))
    {
        if (uLength == 0)
            continue;
        // "row", the code, then pairs of name and value.
        if (!SplitWords(pLine, uLength, words) || words.size() < 2 || words[0] != c_pszRow || words.size() % 2 != 0 ||
            (words.size() - 2) / 2 > kMaxColumns)
            return false;
        // The word count is even from here on, so each name at i has its value at i + 1.
        Row row;
        if (!ReadNumber(words[1], row.uGamerCode) || Find(row.uGamerCode) || rows.size() >= kMaxRows)
            return false;
        for (size_t i = 2; i < words.size(); i += 2)
        {
            int64_t nValue = 0;
            if (!IsColumnName(words[i]) || !ReadNumber(words[i + 1], nValue))
                return false;
            for (const Column& entry : row.columns)
                if (entry.first == words[i])
                    return false;
            row.columns.emplace_back(words[i], nValue);
        }
        rows.push_back(std::move(row));
    }
    return reader.Ok();
}

std::string LocalLeaderboardFile::Format() const
{
    // List order is the order of first writing, which the "latest first" ranking relies on.
    std::string text = std::string(c_pszHeader) + "\n";
    for (const Row& row : rows)
    {
        text += c_pszRow;
        text += " " + std::to_string(row.uGamerCode);
        for (const Column& entry : row.columns)
            text += " " + entry.first + " " + std::to_string(entry.second);
        text += "\n";
    }
    return text;
}
} // namespace XPlatform
