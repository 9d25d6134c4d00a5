// Static tokens: small integer ids standing for constant strings (collision
// categories, sensor types, avatar tags), so that names compared often are
// compared as integers.
//
// The table is keyed first by the string's address, so interning the same
// literal again costs one probe and no text access, and then by its text, so
// that copies of one text at different addresses share a token. Tokens are
// made only while the table is open for writing (the physics' postmaster
// opens it once, interns its vocabulary and closes it); interning an unknown
// non-empty text afterwards is reported.
#pragma once

#include <cstdint>

class StaticToken
{
public:
    static constexpr uint32_t kCacheSize = 8192;
    // What Intern answers when the tables are full and the text is unknown.
    static constexpr uint32_t kInvalidToken = 0xFFFFFFFFu;

    enum WriteState : uint32_t
    {
        kSTWS_Empty = 0,
        kSTWS_Writing = 1,
        kSTWS_Closed = 2,
    };

    // The token id of the string at that address. Two texts with the same
    // hash but different characters get different tokens. A full address
    // table (every slot holds an address) or a full id table is reported and
    // refused: the id of the text when it is known, else kInvalidToken.
    static uint32_t Intern(const char* pszValue);
    static void BeginWriting();
    static void EndWriting();
    static uint32_t GetCount();
    static bool IsTableEmpty();
    // The string that created the token; null for an id never made.
    static const char* GetString(uint32_t uToken);
    // The text hash: h = 5381, then h = h*33 XOR each character taken as a
    // signed byte; case counts.
    static uint32_t Hash(const char* pszValue);
    // Empties the tables and returns to kSTWS_Empty. Tokens are meant to live
    // for the whole process; this is for tests and tools.
    static void ClearAll();

    StaticToken() : m_uId(Intern("")) {}
    StaticToken(const char* pszValue) : m_uId(Intern(pszValue)) {}
    StaticToken& operator=(const char* pszValue)
    {
        m_uId = Intern(pszValue);
        return *this;
    }
    uint32_t GetId() const { return m_uId; }
    friend bool operator==(const StaticToken& a, const StaticToken& b) { return a.m_uId == b.m_uId; }
    friend bool operator==(const StaticToken& a, const char* psz) { return a.m_uId == Intern(psz); }

private:
    uint32_t m_uId;
};
static_assert(sizeof(StaticToken) == 4, "a token is one 32-bit id in snapshot-safe state");
