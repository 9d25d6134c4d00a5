// The local target's record of one gamer's awards and achievements: a small
// text file, one name a line after its kind.
//
//     awards 1
//     award GamerPic1
//     achievement FirstBlood
//
// Names are 1 to 64 bytes without control characters, so that a line holds
// one name whatever the game passes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace XPlatform
{
struct LocalAwardFile
{
    static constexpr size_t kMaxName = 64;
    // Largest file read, and most names of each kind kept.
    static constexpr size_t kMaxBytes = 1u << 20;
    static constexpr size_t kMaxNames = 4096;

    std::vector<std::string> awards;
    std::vector<std::string> achievements;

    static bool IsName(const std::string& name);
    // Reads the text; false (the lists as far as read) for a text that is
    // not such a file: a wrong first line, too large, a bad line or name.
    bool Parse(const char* pText, size_t uSize);
    std::string Format() const;
    // Adds a name to the list unless it is listed; false for a name that
    // is not one, or a full list.
    static bool Add(std::vector<std::string>& list, const std::string& name);
};
} // namespace XPlatform
