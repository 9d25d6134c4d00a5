// The datum form of the match spec (docs/match-spec-format.md): a
// block "MatchSpec" whose children are the record's fields under their own
// names and in their order; lists are blocks of item blocks; numbers are in
// the C locale whatever the process's locale, floats in the shortest form
// that reads back to the same bits.
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptToken.h"

namespace
{
using Script::Datum;
using Script::Token;

// Inclusive limit applied by SetString: a value of 1022 characters is taken, one of 1023 refuses
// the tree.
constexpr uint32_t kMaxStringLength = 1022;

// The name of the items of a list, by the list's name.
const char* ItemName(const char* pszList)
{
    // DatumOut and DatumIn both take item names from this table, so the reader accepts what the
    // writer wrote. A list without an entry, such as "Badges" or "MatchFlags", has items called
    // "Item"; giving it an entry makes trees already written with "Item" fail the name test in
    // DatumIn.
    static const struct
    {
        const char* pszList;
        const char* pszItem;
    } kItems[] = {{"Teams", "Team"}, {"Grubs", "Grub"}, {"Alliances", "Alliance"}, {"Rounds", "Round"},
                  {"Equipment", "Entry"}};
    for (const auto& item : kItems)
        if (std::strcmp(item.pszList, pszList) == 0)
            return item.pszItem;
    return "Item";
}

// A float's shortest decimal form that reads back to the same bits; plain
// decimals are written as numbers, other finite values (with an exponent)
// as text, and infinities and not-a-numbers as their bits, "0x" and eight
// hexadecimal digits, so that every payload comes back.
void FloatText(float f, char* pszOut, size_t nSize, int32_t* pKind)
{
    if (!std::isfinite(f))
    {
        uint32_t u = 0;
        // Copies the bits unchanged, so positive infinity becomes "0x7F800000" and DatumIn can
        // copy the same four bytes back.
        std::memcpy(&u, &f, 4);
        std::snprintf(pszOut, nSize, "0x%08X", u);
        *pKind = Script::kToken_String;
        return;
    }
    // One byte is held back for the terminator, which to_chars does not write. Without a format
    // argument it picks the shorter notation: 384 gives "384", but 100000 gives "1e+05".
    auto result = std::to_chars(pszOut, pszOut + nSize - 1, f);
    *result.ptr = 0;
    *pKind = Script::kToken_Float;
    // An 'e' or a '+' is enough to turn the value into text, so "1e+05" is stored as a string
    // token.
    for (const char* p = pszOut; *p; ++p)
        if (!(*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')))
            *pKind = Script::kToken_String;
    // Whole numbers have no point and get an integer kind: 384 is unsigned, -2 is signed, and 0.5
    // stays a float.
    if (*pKind == Script::kToken_Float && !std::strchr(pszOut, '.'))
        *pKind = pszOut[0] == '-' ? Script::kToken_Signed : Script::kToken_Unsigned;
}

// The text takes 38 characters and a terminator, so 39 of the 40 bytes. ParseGuid depends on
// exactly this layout.
void GuidText(const GUID& g, char (&szOut)[40])
{
    std::snprintf(szOut, sizeof(szOut), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// Visitor that appends one child to its parent per field. A nested value gets its own DatumOut on
// the new block, and that one's result is folded back into m_bOk. A failure does not stop the
// walk, it only stops further children, so the caller must ask Ok() before using the tree.
class DatumOut
{
public:
    explicit DatumOut(Datum* pParent) : m_pParent(pParent) {}
    bool Ok() const { return m_bOk; }

    Datum* Add(const char* pszName, const char* pszValue, int32_t nKind)
    {
        Token value;
        if (XFAILED(value.AssignText(pszValue, nKind)))
            m_bOk = false;
        Datum* p = m_bOk ? Datum::Add(m_pParent, pszName, value) : nullptr;
        if (!p)
            m_bOk = false;
        return p;
    }
    void Unsigned(const char* pszName, uint32_t n)
    {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%u", n);
        Add(pszName, sz, Script::kToken_Unsigned);
    }
    void operator()(const char* pszName, bool& b) { Add(pszName, b ? "true" : "false", Script::kToken_Identifier); }
    void operator()(const char* pszName, uint8_t& n) { Unsigned(pszName, n); }
    void operator()(const char* pszName, uint32_t& n) { Unsigned(pszName, n); }
    void operator()(const char* pszName, int32_t& n)
    {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%d", n);
        Add(pszName, sz, n < 0 ? Script::kToken_Signed : Script::kToken_Unsigned);
    }
    void operator()(const char* pszName, float& f)
    {
        char sz[64];
        int32_t nKind = 0;
        FloatText(f, sz, sizeof(sz), &nKind);
        Add(pszName, sz, nKind);
    }
    void operator()(const char* pszName, MatchPosition& p)
    {
        Datum* pBlock = Add(pszName, "", Script::kToken_End);
        if (!pBlock)
            return;
        DatumOut inner(pBlock);
        inner("x", p.x);
        inner("y", p.y);
        m_bOk = m_bOk && inner.Ok();
    }
    void operator()(const char* pszName, GUID& g)
    {
        char sz[40];
        GuidText(g, sz);
        Add(pszName, sz, Script::kToken_String);
    }
    void operator()(const char* pszName, XString& s) { Add(pszName, s, Script::kToken_String); }
    void operator()(const char* pszName, RoundEquipEntry& e)
    {
        // The entry's name is the value of the block itself, with the other three fields as
        // children. This replaces the Visit of RoundEquipEntry, and the matching overload in
        // DatumIn must be changed together with it.
        Datum* pBlock = Add(pszName, e.Name, Script::kToken_String);
        if (!pBlock)
            return;
        DatumOut inner(pBlock);
        inner("Ammo", e.Ammo);
        inner("Delay", e.Delay);
        inner("Enabled", e.Enabled);
        m_bOk = m_bOk && inner.Ok();
    }
    template <class T, uint32_t N>
    void operator()(const char* pszName, FixedList<T, N>& rList)
    {
        Datum* pBlock = Add(pszName, "", Script::kToken_End);
        if (!pBlock)
            return;
        DatumOut inner(pBlock);
        const char* pszItem = ItemName(pszName);
        // Slots beyond the count may still hold old contents, which must not reach the tree.
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
            inner(pszItem, rList[i]);
        m_bOk = m_bOk && inner.Ok();
    }
    template <class R>
    void operator()(const char* pszName, R& rRecord)
    {
        Datum* pBlock = Add(pszName, "", Script::kToken_End);
        if (!pBlock)
            return;
        DatumOut inner(pBlock);
        rRecord.Visit(inner);
        m_bOk = m_bOk && inner.Ok();
    }

private:
    Datum* m_pParent;
    bool m_bOk = true;
};

// Takes decimal or "0x" hexadecimal and requires the whole text to be digits. With a Limit of 255,
// "255" and "0xFF" pass while "256", "-1", "12a", "0x" and an empty text fail. *pOut is written
// only on success.
bool ParseUnsigned(const char* psz, uint32_t Limit, uint32_t* pOut)
{
    const char* pEnd = psz + std::strlen(psz);
    int Base = 10;
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X'))
    {
        psz += 2;
        Base = 16;
    }
    uint32_t n = 0;
    auto result = std::from_chars(psz, pEnd, n, Base);
    if (result.ec != std::errc() || result.ptr != pEnd || psz == pEnd || n > Limit)
        return false;
    *pOut = n;
    return true;
}

bool ParseGuid(const char* psz, GUID* pOut)
{
    if (std::strlen(psz) != 38 || psz[0] != '{' || psz[37] != '}' || psz[9] != '-' || psz[14] != '-' ||
        psz[19] != '-' || psz[24] != '-')
        return false;
    // from_chars stops quietly at the first character that is not a hexadecimal digit, so the end
    // pointer is compared too: "12G4" would otherwise pass as 0x12.
    auto Hex = [&](int At, int Digits, uint32_t* pValue) {
        auto result = std::from_chars(psz + At, psz + At + Digits, *pValue, 16);
        return result.ec == std::errc() && result.ptr == psz + At + Digits;
    };
    uint32_t a = 0, b = 0, c = 0, d[8] = {};
    if (!Hex(1, 8, &a) || !Hex(10, 4, &b) || !Hex(15, 4, &c) || !Hex(20, 2, &d[0]) || !Hex(22, 2, &d[1]))
        return false;
    for (int i = 0; i < 6; ++i)
        if (!Hex(25 + 2 * i, 2, &d[2 + i]))
            return false;
    // Reached only when every group has parsed, so a refused text leaves *pOut untouched.
    pOut->Data1 = a;
    pOut->Data2 = static_cast<uint16_t>(b);
    pOut->Data3 = static_cast<uint16_t>(c);
    for (int i = 0; i < 8; ++i)
        pOut->Data4[i] = static_cast<uint8_t>(d[i]);
    return true;
}

// Fills a record from a block: every field found by name, every child of
// the block a known field met once; the first fault refuses the whole tree.
class DatumIn
{
public:
    // m_pOk is shared by the whole chain of nested readers: a fault deep in the tree stops the
    // outer ones as well. m_Used has one mark per child of this block, for Finish to check once
    // every field has been asked for.
    DatumIn(const Datum* pBlock, bool* pOk) : m_pBlock(pBlock), m_pOk(pOk), m_Used(pBlock->GetCount(), false) {}

    // Children nobody asked for are unknown fields.
    void Finish(const char* pszWhere)
    {
        for (size_t i = 0; *m_pOk && i < m_Used.size(); ++i)
            if (!m_Used[i])
                Fail("unknown field '%s' in '%s'", m_pBlock->GetChild(static_cast<int32_t>(i))->GetName().GetText(),
                     pszWhere);
    }

    void operator()(const char* pszName, bool& b)
    {
        if (const char* psz = Text(pszName))
        {
            if (Script::Number::CompareNoCase(psz, "true") == 0)
                b = true;
            else if (Script::Number::CompareNoCase(psz, "false") == 0)
                b = false;
            else
                Fail("'%s' of '%s' is not true or false", psz, pszName);
        }
    }
    void operator()(const char* pszName, uint8_t& n)
    {
        uint32_t u = 0;
        if (Number(pszName, 0xFF, &u))
            n = static_cast<uint8_t>(u);
    }
    void operator()(const char* pszName, uint32_t& n) { Number(pszName, 0xFFFFFFFFu, &n); }
    void operator()(const char* pszName, int32_t& n)
    {
        if (const char* psz = Text(pszName))
        {
            const char* pEnd = psz + std::strlen(psz);
            // from_chars accepts a minus but no plus, so a leading plus is stepped over.
            const char* pStart = *psz == '+' ? psz + 1 : psz;
            auto result = std::from_chars(pStart, pEnd, n);
            if (result.ec != std::errc() || result.ptr != pEnd || pStart == pEnd)
                Fail("'%s' of '%s' is not a signed number", psz, pszName);
        }
    }
    void operator()(const char* pszName, float& f)
    {
        if (const char* psz = Text(pszName))
        {
            uint32_t u = 0;
            // The bit form written by FloatText. A hexadecimal text too large for 32 bits falls
            // through to the decimal parse, which stops at the 'x' and is refused.
            if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X') && ParseUnsigned(psz, 0xFFFFFFFFu, &u))
            {
                std::memcpy(&f, &u, 4);
                return;
            }
            const char* pEnd = psz + std::strlen(psz);
            const char* pStart = *psz == '+' ? psz + 1 : psz;
            auto result = std::from_chars(pStart, pEnd, f);
            if (result.ec != std::errc() || result.ptr != pEnd || pStart == pEnd)
                Fail("'%s' of '%s' is not a number", psz, pszName);
        }
    }
    void operator()(const char* pszName, MatchPosition& p)
    {
        if (const Datum* pChild = Child(pszName))
        {
            DatumIn inner(pChild, m_pOk);
            inner("x", p.x);
            inner("y", p.y);
            inner.Finish(pszName);
        }
    }
    void operator()(const char* pszName, GUID& g)
    {
        const char* psz = Text(pszName);
        if (psz && !ParseGuid(psz, &g))
            Fail("'%s' of '%s' is not a class identifier", psz, pszName);
    }
    void operator()(const char* pszName, XString& s)
    {
        const Datum* pChild = Child(pszName);
        if (pChild)
            SetString(pChild->GetValue(), pszName, s);
    }
    void operator()(const char* pszName, RoundEquipEntry& e)
    {
        if (const Datum* pChild = Child(pszName))
        {
            // Read through Child and not Text, because an equipment entry has both a value and
            // children, which Text refuses.
            SetString(pChild->GetValue(), pszName, e.Name);
            DatumIn inner(pChild, m_pOk);
            inner("Ammo", e.Ammo);
            inner("Delay", e.Delay);
            inner("Enabled", e.Enabled);
            inner.Finish(pszName);
        }
    }
    template <class T, uint32_t N>
    void operator()(const char* pszName, FixedList<T, N>& rList)
    {
        const Datum* pChild = Child(pszName);
        if (!pChild)
            return;
        const uint32_t Count = static_cast<uint32_t>(pChild->GetCount());
        // Must come before the loop, since rList[i] below has no bounds check.
        if (Count > N)
            return Fail("'%s' holds %u items (at most %u)", pszName, Count, N);
        const char* pszItem = ItemName(pszName);
        DatumIn inner(pChild, m_pOk);
        for (uint32_t i = 0; i < Count && *m_pOk; ++i)
        {
            if (!(pChild->GetChild(static_cast<int32_t>(i))->GetName() == pszItem))
                return Fail("item %u of '%s' is '%s', not '%s'", i, pszName,
                            pChild->GetChild(static_cast<int32_t>(i))->GetName().GetText(), pszItem);
            // Items share one name, so a lookup by name would report them as given twice. The
            // cursor makes Child return item i whatever name it is asked for.
            inner.m_Cursor = i;
            inner(pszItem, rList[i]);
        }
        // The count is stored only after all items were read, so a refused list never exposes
        // half-filled items.
        if (*m_pOk)
            rList.SetCountUnchecked(Count);
    }
    template <class R>
    void operator()(const char* pszName, R& rRecord)
    {
        if (const Datum* pChild = Child(pszName))
        {
            DatumIn inner(pChild, m_pOk);
            rRecord.Visit(inner);
            inner.Finish(pszName);
        }
    }

    void Fail(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        // Only the first fault is logged; those that follow from it are dropped.
        if (!*m_pOk)
            return;
        *m_pOk = false;
        char sz[200];
        va_list args;
        va_start(args, pszFormat);
        std::vsnprintf(sz, sizeof(sz), pszFormat, args);
        va_end(args);
        // The finished message goes through "%s" because it can quote text from the tree, where a
        // '%' must not act as a format.
        MatchSpec::Refuse("%s", sz);
    }

private:
    // The child of the name (in a list: the item at the cursor); null when
    // absent, the field then keeping its start-up value.
    const Datum* Child(const char* pszName)
    {
        if (!*m_pOk)
            return nullptr;
        if (m_Cursor != kNoCursor)
        {
            m_Used[m_Cursor] = true;
            return m_pBlock->GetChild(static_cast<int32_t>(m_Cursor));
        }
        const Datum* pFound = nullptr;
        for (int32_t i = 0; i < m_pBlock->GetCount(); ++i)
            if (m_pBlock->GetChild(i)->GetName() == pszName)
            {
                if (pFound)
                {
                    Fail("'%s' is given twice", pszName);
                    return nullptr;
                }
                pFound = m_pBlock->GetChild(i);
                m_Used[static_cast<size_t>(i)] = true;
            }
        return pFound;
    }
    const char* Text(const char* pszName)
    {
        const Datum* pChild = Child(pszName);
        if (!pChild)
            return nullptr;
        // Lists, positions and records are read through Child; a plain value with children is a
        // fault.
        if (pChild->GetCount() > 0)
        {
            Fail("'%s' is a block, not a value", pszName);
            return nullptr;
        }
        return pChild->GetValue().GetText();
    }
    bool Number(const char* pszName, uint32_t Limit, uint32_t* pOut)
    {
        const char* psz = Text(pszName);
        if (!psz)
            return false;
        if (!ParseUnsigned(psz, Limit, pOut))
        {
            Fail("'%s' of '%s' is not a number of 0 to %u", psz, pszName, Limit);
            return false;
        }
        return true;
    }
    void SetString(const Token& value, const char* pszName, XString& s)
    {
        if (value.GetLength() > kMaxStringLength)
            return Fail("'%s' is %u characters long (at most %u)", pszName, value.GetLength(), kMaxStringLength);
        MatchSpec::AssignShared(s, value.GetText(), value.GetLength());
    }

    static constexpr uint32_t kNoCursor = 0xFFFFFFFFu;
    const Datum* m_pBlock;
    bool* m_pOk;
    std::vector<bool> m_Used;
    uint32_t m_Cursor = kNoCursor;
};

// Import target with static storage, as the record is too bulky for the stack: its rounds alone
// have room for 17 * 4 * 61 = 4148 equipment entries. Being shared, it allows one import at a
// time.
MatchSpecRecord g_Imported;
} // namespace

namespace MatchSpec
{
// Returns the tree with a reference that the caller must Release, as ExportFile does, or null when
// any node could not be built.
Script::Datum* ExportDatum()
{
    Datum* pRoot = new Datum();
    pRoot->AddRef();
    bool bOk = XSUCCEEDED(pRoot->SetNameText("MatchSpec"));
    DatumOut out(pRoot);
    g_Ms.m_Match.Visit(out);
    out("ActiveRound", g_Ms.m_Round);
    out("CurrentRoundIndex", g_Ms.m_CurrentRound);
    // The visitor takes references, so both values need named variables.
    uint32_t Tag = GetSpecTag(), State = g_State;
    out("SpecTag", Tag);
    out("State", State);
    if (!bOk || !out.Ok())
    {
        pRoot->Release();
        return nullptr;
    }
    return pRoot;
}

// Reads into g_Imported first and copies to g_Ms only after parsing and IsValid have both
// succeeded. Begin and OpenMatch run before the tree is examined, so each refusal has to end in
// Kill.
HRESULT ImportDatum(const Script::Datum* pRoot)
{
    ClearRefusal();
    Begin();
    OpenMatch();
    if (!pRoot || !(pRoot->GetName() == "MatchSpec"))
    {
        Refuse("the tree has no root \"MatchSpec\"");
        Kill();
        return E_FAIL;
    }
    g_Imported.~MatchSpecRecord();
    // The empty parentheses matter: they zero the storage before the constructors run, which gives
    // list items of plain number types, having no initialiser, a value of 0.
    new (&g_Imported) MatchSpecRecord();
    // A tree without "MatchFlags" thus yields eleven zero flags; a tree with the block brings its
    // own count.
    g_Imported.m_Match.MatchFlags.SetCount(kMaxMatchFlags);
    bool bOk = true;
    // Neither value is part of the record. State is only passed to IsValid and is not restored: a
    // successful import ends in LockMatch whatever state was exported.
    uint32_t Tag = 0, State = kState_Match_Open;
    {
        DatumIn in(pRoot, &bOk);
        g_Imported.m_Match.Visit(in);
        in("ActiveRound", g_Imported.m_Round);
        in("CurrentRoundIndex", g_Imported.m_CurrentRound);
        in("SpecTag", Tag);
        in("State", State);
        in.Finish("MatchSpec");
    }
    if (!bOk || !IsValid(g_Imported, State))
    {
        Kill();
        return E_FAIL;
    }
    g_Ms = g_Imported;
    SetSpecTag(Tag);
    LockMatch();
    return S_OK;
}

HRESULT ExportFile(const char* pszFileName)
{
    Datum* pRoot = ExportDatum();
    if (!pRoot)
        return E_FAIL;
    HRESULT hr = Datum::Dump(pszFileName, pRoot);
    pRoot->Release();
    return hr;
}

HRESULT ImportFile(const char* pszFileName)
{
    Datum* pTree = Datum::Load(pszFileName);
    // ImportDatum is not entered here, so neither ClearRefusal nor Begin has run.
    if (!pTree)
        return E_FAIL;
    HRESULT hr = ImportDatum(pTree);
    pTree->Release();
    return hr;
}
} // namespace MatchSpec
