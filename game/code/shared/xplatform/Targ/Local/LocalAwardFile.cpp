/*
 * Turns one gamer's awards and achievements into the text record and back. Both directions share
 * the prefix constants below, so what Format writes, Parse reads. Parse puts each name through
 * Add, which checks it, drops repeats and caps the list.
 */
#include "xplatform/Targ/Local/LocalAwardFile.h"

#include <algorithm>
#include <cstring>

#include "xbase/XBoundedReader.h"

namespace XPlatform
{
namespace
{
constexpr const char* c_pszHeader = "awards 1";
constexpr const char* c_pszAward = "award ";
constexpr const char* c_pszAchievement = "achievement ";

bool StartsWith(const char* pLine, uint32_t uLength, const char* pszPrefix)
{
    // The line is a pointer and a length, so the length is compared first to keep memcmp inside
    // it.
    const size_t uPrefix = std::strlen(pszPrefix);
    return uLength >= uPrefix && std::memcmp(pLine, pszPrefix, uPrefix) == 0;
}
} // namespace

bool LocalAwardFile::IsName(const std::string& name)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative, fall below
    // 0x20 and be refused.
    return !name.empty() && name.size() <= kMaxName &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool LocalAwardFile::Add(std::vector<std::string>& list, const std::string& name)
{
    if (!IsName(name))
        return false;
    // Looked up before the size check, so a listed name succeeds even when the list is full.
    if (std::find(list.begin(), list.end(), name) != list.end())
        return true;
    if (list.size() >= kMaxNames)
        return false;
    list.push_back(name);
    return true;
}

// Adds to the lists as they stand without clearing them, so a fresh record needs an empty object.
bool LocalAwardFile::Parse(const char* pText, size_t uSize)
{
    if (uSize > kMaxBytes || (uSize && !pText))
        return false;
    XBoundedReader reader(pText, static_cast<uint32_t>(uSize));
    // 12 + 64 = 76 bytes. An award line that long would hold a 70-byte name, which Add then
    // refuses.
    const uint32_t uMaxLine = static_cast<uint32_t>(std::strlen(c_pszAchievement) + kMaxName);
    const char* pLine = nullptr;
    uint32_t uLength = 0;
    if (!reader.Line(&pLine, &uLength, uMaxLine) || uLength != std::strlen(c_pszHeader) ||
        std::memcmp(pLine, c_pszHeader, uLength) != 0)
        return false;
    while (reader.Line(&pLine, &uLength, uMaxLine))
    {
        if (uLength == 0)
            continue;
        const bool bAward = StartsWith(pLine, uLength, c_pszAward);
        if (!bAward && !StartsWith(pLine, uLength, c_pszAchievement))
            return false;
        const size_t uPrefix = std::strlen(bAward ? c_pszAward : c_pszAchievement);
        if (!Add(bAward ? awards : achievements, std::string(pLine + uPrefix, uLength - uPrefix)))
            return false;
    }
    // The loop ends at the end of the text and at a line that cannot be read; Ok tells the two
    // apart.
    return reader.Ok();
}

std::string LocalAwardFile::Format() const
{
    std::string text = std::string(c_pszHeader) + "\n";
    for (const std::string& name : awards)
        text += c_pszAward + name + "\n";
    for (const std::string& name : achievements)
        text += c_pszAchievement + name + "\n";
    return text;
}
} // namespace XPlatform
