// Datum trees and the datum text format.
//
// A datum is a node of a named tree whose leaves carry text values: the
// in-memory form of the text files that hold tweaks, options, schemes,
// masks, device descriptions, layouts, platform configuration and saves.
// Nodes are counted (the last release destroys a node and releases its
// children) and come from a process-wide pool of blocks of 1024 nodes, which
// lives between the first Init and the last Term. Lookups return nodes the
// tree owns; Clone and the loaders return a tree with one reference for the
// caller.
//
// The text format: one root entry per file. An entry is an identifier
// followed by ";" (nothing more), by "." and one nested entry, or by "=" and
// then a value and ";", a block of entries in braces, or a value and a
// block. "//" starts a comment to the end of the line. A string value is
// quoted; a doubled double quote inside it continues it and both quote
// characters stay in the text (there is no other escape).
//
// Everything that enters a tree is checked so that writing it always gives
// text that loads back to an equal tree: names must be identifiers, string
// values may not hold NUL or a lone double quote, and other values must be
// exactly one token of their kind (and not "{").
#pragma once

#include <cstdint>
#include <string>

#include "script/ScriptArray.h"
#include "script/ScriptToken.h"
#include "xbase/XTypes.h"

class IXStream;
class XTextStream;
struct XTigerHash;

namespace Script
{
class Lexer;

struct DatumDigest
{
    uint8_t aBytes[24];
};

// The children arrays of datums: small ones share the node pool (a tree's
// arrays then come and go with its nodes), larger ones live on the heap.
struct DatumArrayStorage
{
    static void* Resize(void* p, size_t nOldBytes, size_t nNewBytes);
    static void Free(void* p, size_t nBytes);
};

class Datum
{
public:
    // Deepest nesting the reader accepts (and the writer writes).
    static constexpr int32_t kMaxDepth = 256;
    // Largest datum text the loaders read.
    static constexpr uint32_t kMaxTextSize = 256u << 20;

    // Every user brackets its use of datums with Init and Term; the spool
    // is held while datums are in use.
    static void Init();
    static void Term();
    // Nodes alive (taken from the pool and not yet returned).
    static int32_t GetLiveCount();

    // Null when no node can be had.
    static void* operator new(size_t nSize) noexcept;
    static void operator delete(void* p);

    Datum();
    virtual ~Datum();
    Datum(const Datum&) = delete;
    Datum& operator=(const Datum&) = delete;

    void AddRef() { ++m_nRefs; }
    void Release();
    int32_t GetRefCount() const { return m_nRefs; }

    const Token& GetName() const { return m_Name; }
    const Token& GetValue() const { return m_Value; }
    // The value token as it stands; refused (reported, E_FAIL, value kept)
    // when it would not read back as written.
    HRESULT SetValue(const Token& value);
    // A string value (kind 3); null or empty empties the value.
    HRESULT SetValueText(const char* pszText);
    HRESULT SetValueText(const char* pText, uint32_t nLength);
    // The name (kind 3); it must be an identifier.
    HRESULT SetNameText(const char* pszText);
    HRESULT SetNameText(const char* pText, uint32_t nLength);
    uint32_t GetNameHash() const { return m_Name.GetHash(); }
    uint32_t GetValueHash() const { return m_Value.GetHash(); }
    uint32_t GetNameLength() const { return m_Name.GetLength(); }
    uint32_t GetValueLength() const { return m_Value.GetLength(); }
    const Token& GetSource() const { return m_Source; }
    void SetSource(const Token& source) { m_Source = source; }
    int32_t GetLine() const { return m_nLine; }
    void SetLine(int32_t nLine) { m_nLine = nLine; }
    uint32_t GetUser() const { return m_User.u; }
    void SetUser(uint32_t n) { m_User.u = n; }
    float GetUserFloat() const { return m_User.f; }
    void SetUserFloat(float f) { m_User.f = f; }
    uint8_t GetUserByte() const { return m_User.b; }
    void SetUserByte(uint8_t b) { m_User.b = b; }

    // Children by position. Indices outside are asserted (null, false).
    int32_t GetCount() const { return m_Children.GetCount(); }
    Datum* GetChild(int32_t nIndex) const { return m_Children.Get(nIndex); }
    bool AddChild(Datum* pChild);
    bool InsertChild(int32_t nIndex, Datum* pChild);
    bool ReplaceChild(int32_t nIndex, Datum* pChild);
    bool ReplaceChild(Datum* pOld, Datum* pNew);
    bool RemoveChild(int32_t nIndex);
    bool RemoveChild(Datum* pChild);
    bool RemoveChild(const char* pszName);
    bool RemoveChild(const Token& name);

    // Children by name (hash, then text without regard to case).
    int32_t IndexOf(const char* pszName) const;
    int32_t IndexOf(const Token& name) const;
    // The next child of the name from the cursor (null: a private cursor
    // from 0; -1 means 0), which is left past the child examined last.
    Datum* FindNext(const char* pszName, uint32_t* pCursor) const;
    Datum* FindNext(const Token& name, uint32_t* pCursor) const;
    // The first child of the name; a missing one is asserted (null).
    Datum* GetChild(const char* pszName) const;
    Datum* GetChild(const Token& name) const;

    // Sorting in token order (hash, then text), and binary searches that are
    // meaningful only after the matching sort.
    void SortByValue();
    void SortByName();
    Datum* FindSortedValue(const char* pszValue) const;
    Datum* FindSortedValue(const Token& value) const;
    Datum* FindSortedName(const char* pszName) const;
    Datum* FindSortedName(const Token& name) const;

    // Dotted paths of child names, case-insensitive; empty components (an
    // empty path, a trailing ".") stay where they are.
    const Datum* Find(const char* pszPath) const;
    Datum* Find(const char* pszPath);
    // Creates what is missing (names of kind 3); null, after a report, when
    // a component to create is not an identifier.
    Datum* FindOrCreate(const char* pszPath);
    HRESULT SetChildValue(const char* pszPath, const Token& value);
    HRESULT SetChildValue(const char* pszPath, const char* pszValue);

    // Appends a child (name and value as strings of kind 3) and returns it,
    // or null after a report when the name or value is refused.
    static Datum* Add(Datum* pParent, const char* pszName, const char* pszValue);
    static Datum* Add(Datum* pParent, const Token& name, const char* pszValue);
    static Datum* Add(Datum* pParent, const char* pszName, const Token& value);
    static Datum* Insert(Datum* pParent, int32_t nIndex, const char* pszName, const char* pszValue);

    // A new tree with one reference for the caller; deep copies the texts.
    static Datum* Clone(const Datum* pSource, bool bDeep);
    // Feeds names and values, depth first, into a running hash.
    static void Hash(const Datum* pDatum, XTigerHash& hash);
    static DatumDigest Digest(const Datum* pDatum);
    // The digest as 48 upper-case hexadecimal digits.
    static std::string HexDigest(const Datum* pDatum);

    static void Merge(Datum* pDatum, const char* pszName);
    static void Merge(Datum* pDatum, const Token& name);
    static void Expand(Datum* pDatum, const Datum* pExpand, const Datum* const* ppRemove, uint32_t nRemove);

    // Loaders: a new root with one reference for the caller, or null after a
    // report.
    static Datum* Load(const char* pszPath);
    static Datum* Load(IXStream* pStream, const char* pszName);
    static Datum* LoadText(const char* pText, uint32_t nLength, const char* pszName);
    // Parses one entry (and what it holds) at the lexer's token into the
    // datum.
    static HRESULT Parse(Datum* pDatum, Lexer& lexer);

    // The text form: CR LF line ends, four spaces per level, nested blocks.
    // Refused (nothing written) when a name is not an identifier or the tree
    // is nested deeper than the reader accepts.
    static HRESULT Format(const Datum* pDatum, std::string& strOut, int32_t nDepth = 0);
    static HRESULT Write(const Datum* pDatum, XTextStream& stream, int32_t nDepth);
    // Saves the text to the path (whole or not at all).
    static HRESULT Dump(const char* pszPath, const Datum* pDatum);

    // Whether the text is exactly one token of the kind (what a value of
    // that kind must be to be written and read back unchanged).
    static bool IsValidValue(int32_t nKind, const char* pText, uint32_t nLength);
    static bool IsIdentifier(const char* pText, uint32_t nLength);

private:
    // While one lives, the thread's new nodes come from a reserve it takes
    // from the pool a batch at a time (see the pool).
    struct LoadScope
    {
        LoadScope();
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
    };
    static HRESULT ParseEntry(Datum* pDatum, Lexer& lexer, int32_t nDepth);
    static Datum* AddChecked(Datum* pParent, const Token& name, const Token& value, int32_t nIndex);
    Datum* FindComponent(const char* p, uint32_t n) const;

    // Ordered so that a node fills one cache line.
    Token m_Name;
    Token m_Value;
    Token m_Source;
    Array<Datum, DatumArrayStorage> m_Children;
    int32_t m_nRefs = 0;
    int32_t m_nLine = 0;
    union
    {
        uint32_t u;
        float f;
        uint8_t b;
    } m_User = {0};
};
} // namespace Script
