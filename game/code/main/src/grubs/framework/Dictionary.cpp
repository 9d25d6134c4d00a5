/*
 * Interns names as integer codes: a code is an index into a vector of atoms, and hash chains
 * threaded through those atoms find the code of a name again. Lookup searches a chain and appends
 * an atom on a miss, while GetString and PeekString index the vector directly. Save walks the
 * atoms in code order, and Load builds a separate lexicon, chains included, that replaces the live
 * one once complete. The functions share one heap-allocated lexicon, created on demand and deleted
 * by Shutdown, after which codes start from 0 again.
 */
#include "grubs/framework/Dictionary.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/framework/NameRecord.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kBucketCount = 509;
constexpr uint32_t kNone = ~0u;

// The lexicon: atoms by code, and chains of codes by a hash of the name's
// bytes, newest first. An empty code (possible in a loaded record) holds no
// atom. The chains are only an index: the codes and what a name finds
// (the newest code of that name) do not depend on them, and a hash keeps
// names of one length (a run of "Hat01", "Hat02", ...) off a single chain.
struct Lexicon
{
    struct Atom
    {
        bool m_bPresent = false;
        // Stays 0 for names added by Lookup; a loaded kind is kept so that the next Save writes it
        // back.
        uint8_t m_Kind = 0;
        std::string m_Name;
        uint32_t m_Next = kNone;
    };
    std::vector<Atom> m_Atoms;
    std::array<uint32_t, kBucketCount> m_Heads;

    // Code 0 is a real atom, so empty buckets need kNone rather than zero.
    Lexicon() { m_Heads.fill(kNone); }

    // FNV-1a with wrapping 32-bit arithmetic; the cast to uint8_t gives the same bucket whether
    // char is signed or not.
    static uint32_t Bucket(const char* pszName, uint32_t nLength)
    {
        uint32_t uHash = 2166136261u;
        for (uint32_t i = 0; i < nLength; ++i)
            uHash = (uHash ^ static_cast<uint8_t>(pszName[i])) * 16777619u;
        return uHash % kBucketCount;
    }

    uint32_t Find(const char* pszName, uint32_t nLength) const
    {
        for (uint32_t c = m_Heads[Bucket(pszName, nLength)]; c != kNone; c = m_Atoms[c].m_Next)
        {
            const Atom& a = m_Atoms[c];
            if (a.m_Name.size() == nLength && std::memcmp(a.m_Name.data(), pszName, nLength) == 0)
                return c;
        }
        return kNone;
    }
    // The atom's name must be set first, since it picks the bucket. Linking 3 and then 7 into one
    // bucket gives head 7, then 3, then kNone. Link a code only once: relinking the head would
    // make it point to itself and Find could loop forever.
    void Link(uint32_t Code)
    {
        Atom& a = m_Atoms[Code];
        uint32_t& rHead = m_Heads[Bucket(a.m_Name.data(), static_cast<uint32_t>(a.m_Name.size()))];
        a.m_Next = rHead;
        rHead = Code;
    }
    // Does not look for an existing atom of that name; Lookup calls Find first.
    uint32_t Add(const char* pszName, uint32_t nLength)
    {
        uint32_t Code = static_cast<uint32_t>(m_Atoms.size());
        Atom& a = m_Atoms.emplace_back();
        a.m_bPresent = true;
        a.m_Name.assign(pszName, nLength);
        Link(Code);
        return Code;
    }
};

Lexicon* g_pLexicon = nullptr;

Lexicon& GetLexicon()
{
    if (!g_pLexicon)
        g_pLexicon = new Lexicon;
    return *g_pLexicon;
}
} // namespace

namespace Dictionary
{
uint32_t Lookup(const char* pszName)
{
    QOR_CHECK(Property::g_Mode == Property::kMode_Logical, "Property::g_Mode == Property::kMode_Logical");
    Lexicon& lexicon = GetLexicon();
    uint32_t nLength = pszName ? static_cast<uint32_t>(std::strlen(pszName)) : 0;
    if (nLength == 0)
        return kNoName;
    if (!QOR_CHECK(nLength <= kMaxNameLength, "Length <= kMaxNameLength"))
        return kNoName;
    uint32_t Code = lexicon.Find(pszName, nLength);
    return Code != kNone ? Code : lexicon.Add(pszName, nLength);
}

void GetString(uint32_t Id, XString& rOut)
{
    rOut = "";
    if (Id == kNoName)
        return;
    const Lexicon& lexicon = GetLexicon();
    // The range test must come first, because the second test indexes the vector.
    if (!QOR_CHECK(Id < lexicon.m_Atoms.size(), "Code < m_Count") || !QOR_CHECK(lexicon.m_Atoms[Id].m_bPresent, "m_Array[Code] != 0"))
        return;
    const std::string& name = lexicon.m_Atoms[Id].m_Name;
    rOut.Assign(name.data(), static_cast<uint32_t>(name.size()));
}

uint32_t GetCount()
{
    return g_pLexicon ? static_cast<uint32_t>(g_pLexicon->m_Atoms.size()) : 0;
}

HRESULT Save(StreamWriter& rWriter)
{
    const Lexicon& lexicon = GetLexicon();
    std::vector<uint8_t> bytes;
    return NameRecord::Write(rWriter, static_cast<uint32_t>(lexicon.m_Atoms.size()), bytes,
                             [&](uint32_t i, uint8_t& rKind, const char*& rpName, uint32_t& rnLength) {
                                 const Lexicon::Atom& a = lexicon.m_Atoms[i];
                                 rKind = a.m_Kind;
                                 rpName = a.m_Name.data();
                                 rnLength = static_cast<uint32_t>(a.m_Name.size());
                                 return a.m_bPresent;
                             });
}

HRESULT Load(StreamReader& rReader)
{
    std::vector<NameRecord::Entry> entries;
    HRESULT hr = NameRecord::Read(rReader, entries);
    if (XFAILED(hr))
        return hr;
    Lexicon loaded;
    // Absent entries keep their empty slots, so later codes do not shift.
    loaded.m_Atoms.resize(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
    {
        if (!entries[i].m_bPresent)
            continue;
        Lexicon::Atom& a = loaded.m_Atoms[i];
        a.m_bPresent = true;
        a.m_Kind = entries[i].m_Kind;
        a.m_Name.assign(entries[i].m_aName, entries[i].m_nLength);
        // Ascending order puts the highest code at the front: if codes 2 and 5 hold the same name,
        // Find returns 5.
        loaded.Link(i);
    }
    // Chains hold indices, not pointers, so they stay valid across the move.
    GetLexicon() = std::move(loaded);
    return S_OK;
}

void Shutdown()
{
    delete g_pLexicon;
    g_pLexicon = nullptr;
}

void Reset()
{
    if (g_pLexicon)
        Shutdown();
}

bool IsInitialised()
{
    return g_pLexicon != nullptr;
}

const char* PeekString(uint32_t Id)
{
    // Reads the pointer directly so that a peek never creates the lexicon; kNoName fails the range
    // test.
    if (!g_pLexicon || Id >= g_pLexicon->m_Atoms.size() || !g_pLexicon->m_Atoms[Id].m_bPresent)
        return "";
    return g_pLexicon->m_Atoms[Id].m_Name.c_str();
}
} // namespace Dictionary
