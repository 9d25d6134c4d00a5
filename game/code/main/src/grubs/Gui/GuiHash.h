// The GUI's 32-bit name hash: items, classes, texts, factories, handlers
// and screens are named by it. h = 5381, then h = (h * 33) ^ c for every
// character, the character taken as a signed byte and widened with its
// sign, so that the value is the same whatever the signedness of char.
// 0 and 5381 (the empty name) mean "no name" everywhere in the GUI.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Gui
{
inline constexpr uint32_t kHashEmpty = 5381;

// Both the hash of a name and the one-word key of hash-keyed tables.
class Hash
{
public:
    constexpr Hash() = default;
    constexpr explicit Hash(uint32_t uValue) : m_uValue(uValue) {}
    // A null name hashes as the empty name.
    constexpr Hash(const char* pszName) : m_uValue(Of(pszName)) {}
    // Exactly uLength characters, zeros included.
    constexpr Hash(const char* pchName, uint32_t uLength) : m_uValue(Of(pchName, uLength)) {}

    // The formatted text's hash; a text of 256 characters or more is
    // reported and hashed as far as it was kept (255 characters).
    static Hash Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

    constexpr operator uint32_t() const { return m_uValue; }
    constexpr uint32_t Value() const { return m_uValue; }
    constexpr bool IsEmpty() const { return IsEmptyValue(m_uValue); }

    static constexpr bool IsEmptyValue(uint32_t uValue) { return uValue == 0 || uValue == kHashEmpty; }
    static constexpr uint32_t Step(uint32_t h, char c)
    {
        return (h * 33u) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    }
    static constexpr uint32_t Of(const char* pszName)
    {
        uint32_t h = kHashEmpty;
        for (const char* p = pszName; p && *p; ++p)
            h = Step(h, *p);
        return h;
    }
    static constexpr uint32_t Of(const char* pchName, uint32_t uLength)
    {
        uint32_t h = kHashEmpty;
        for (uint32_t i = 0; pchName && i < uLength; ++i)
            h = Step(h, pchName[i]);
        return h;
    }

private:
    uint32_t m_uValue = 0;
};
// A name formatted into a 256-byte buffer: the length, reported when the
// text did not fit (what fits is kept) and -1 (an empty buffer) on a
// format error.
int FormatName(char (&szBuff)[256], const char* pszFormat, va_list args);
} // namespace Gui
