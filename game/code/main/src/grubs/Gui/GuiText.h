// The GUI's text: one pointer to zero-terminated UTF-8 characters in one of
// three kinds of storage. The shared empty text; a pooled text inside a
// loaded language table (referenced in place, never counted or freed); or
// an owned text, a heap block {u16 count, u16 length, characters, 0} whose
// pointer is its first character, shared by count and freed at 0. Texts
// are at most 65535 bytes; an owned text is never empty.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "grubs/Gui/GuiHash.h"

namespace Gui
{
class Text
{
public:
    static constexpr uint32_t kMaxLength = 65535;
    static constexpr uint32_t kFormatBuffer = 4096;

    Text() = default;
    // Null gives the empty text; a pooled string is referenced; any other
    // is copied.
    Text(const char* pszText);
    Text(const Text& other);
    ~Text() { Release(); }
    Text& operator=(const char* pszText);
    Text& operator=(const Text& other);

    // Length bytes from p (the empty text for null or 0).
    void Set(const char* p, uint32_t uLength);
    // Room for uLength characters, the old content not kept, for the
    // caller to write; an owned text of that length that nobody shares is
    // given back as it is. 0 gives the empty text and null.
    char* Reserve(uint32_t uLength);
    // At most 4094 characters; a longer text is reported and cut there.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* pszFormat, va_list args) __attribute__((format(printf, 2, 0)));
    void Release();
    void Clear() { Release(); }

    uint32_t GetLength() const;
    bool IsEmpty() const;
    const char* Get() const { return m_p; }
    operator const char*() const { return m_p; }
    bool operator==(const Text& other) const;
    bool operator!=(const Text& other) const { return !(*this == other); }
    // The sign of the first differing byte (letters folded when asked).
    int Compare(const Text& other, bool bIgnoreCase) const;
    Hash GetHash() const { return Hash(m_p); }
    static Text Concatenate(const Text& a, const Text& b);

    // The text of the id from the language tables: true with it (or with
    // the empty text for the ids 0 and 5381), false with the empty text
    // when there is no main table or it lacks the id.
    bool SetFromTextId(uint32_t uTextId);
    bool SetFromTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement);
    bool SetFromTextIdReplacing(uint32_t uTextId, const char* pszTag1, const char* pszReplacement1,
                                const char* pszTag2, const char* pszReplacement2);
    // Replaces every #TAG# and %TAG% (case-sensitive, the same delimiter on
    // both sides) by the replacement. Without a replacement the text is
    // left as it is (a pooled text stays pooled). The result is at most
    // 4095 bytes; a longer one is reported and cut there.
    void ReplaceTag(const char* pszTag, const char* pszReplacement);

    // Owned texts alive in the process (tests compare counts).
    static int32_t GetOwnedCount();
    // The count of an owned text, 0 for the other kinds.
    uint32_t GetShareCount() const;
    bool IsOwned() const;

private:
    static char* Allocate(uint32_t uLength);
    void Share(char* p);

    char* m_p = EmptyChars();
    static char* EmptyChars();
};
} // namespace Gui
