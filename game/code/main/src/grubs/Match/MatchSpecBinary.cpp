// The binary form: the records' fields in their order, each by its type
// (bool and u8 one byte, 32-bit values and floats four, GUIDs Data1, Data2,
// Data3 in stream order and Data4 as it is, strings a count of length + 1
// and the characters with their terminator, lists a count and that many
// items), in the byte order the stream's mark gives.
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

namespace
{
constexpr uint32_t kMaxStringCount = 1024;

template <class T>
T Swapped(T Value)
{
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(Value)));
    else
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(Value)));
}

// Short texts (item and grub names) are most of the strings: copied
// a word at a time, inline, the last word overlapping the ones before it,
// where a library call per string would cost more than its bytes. Only the
// n bytes are read and written.
template <class W>
inline void CopyEnds(uint8_t* pTo, const char* pFrom, uint32_t n)
{
    W First, Last;
    __builtin_memcpy(&First, pFrom, sizeof(W));
    __builtin_memcpy(&Last, pFrom + n - sizeof(W), sizeof(W));
    __builtin_memcpy(pTo, &First, sizeof(W));
    __builtin_memcpy(pTo + n - sizeof(W), &Last, sizeof(W));
}

inline void CopyText(uint8_t* pTo, const char* pFrom, uint32_t n)
{
    if (n >= 8)
    {
        for (uint32_t i = 0; i + 16 < n; i += 8)
            __builtin_memcpy(pTo + i, pFrom + i, 8);
        // The last 9 to 16 bytes as two words.
        const uint32_t Tail = n > 16 ? 16 : n;
        CopyEnds<uint64_t>(pTo + n - Tail, pFrom + n - Tail, Tail);
    }
    else if (n >= 4)
        CopyEnds<uint32_t>(pTo, pFrom, n);
    else if (n >= 2)
        CopyEnds<uint16_t>(pTo, pFrom, n);
    else if (n == 1)
        pTo[0] = static_cast<uint8_t>(pFrom[0]);
}

// The bytes before the first 00 among n (all n when there is none).
inline uint32_t TextLength(const char* p, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t w;
        __builtin_memcpy(&w, p + i, 8);
        if ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull)
            break;
    }
    while (i < n && p[i])
        ++i;
    return i;
}

// The first and the last word of n bytes (n at least the word's size).
template <class W>
inline bool SameEnds(const char* a, const char* b, uint32_t n)
{
    W x0, y0, x1, y1;
    __builtin_memcpy(&x0, a, sizeof(W));
    __builtin_memcpy(&y0, b, sizeof(W));
    __builtin_memcpy(&x1, a + n - sizeof(W), sizeof(W));
    __builtin_memcpy(&y1, b + n - sizeof(W), sizeof(W));
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

inline bool SameText(const char* a, const char* b, uint32_t n)
{
    if (n >= 8)
    {
        if (n <= 16)
            return SameEnds<uint64_t>(a, b, n);
        // Whole words, the last one overlapping the ones before it.
        for (uint32_t i = 0; i + 8 < n; i += 8)
            if (!SameEnds<uint64_t>(a + i, b + i, 8))
                return false;
        return SameEnds<uint64_t>(a + n - 8, b + n - 8, 8);
    }
    // Shorter texts as two overlapping halves.
    if (n >= 4)
        return SameEnds<uint32_t>(a, b, n);
    if (n >= 2)
        return SameEnds<uint16_t>(a, b, n);
    return n == 0 || a[0] == b[0];
}

// n bytes (1 to 16) of two texts, each with at least 8 readable bytes
// before it (a string's header comes before its characters in the same
// block): the word that ends each text and the word that starts it (the
// same word below 8 bytes), with the bytes before the texts shifted out.
static_assert(sizeof(XString::Header) >= 8);
inline bool SameUpTo16(const char* a, const char* b, uint32_t n)
{
    const uint32_t m = n < 8 ? n : 8;
    uint64_t a0, b0, a1, b1;
    __builtin_memcpy(&a0, a + m - 8, 8);
    __builtin_memcpy(&b0, b + m - 8, 8);
    __builtin_memcpy(&a1, a + n - 8, 8);
    __builtin_memcpy(&b1, b + n - 8, 8);
    const uint64_t Diff = (a0 ^ b0) | (a1 ^ b1);
    const uint32_t Before = 8 * (8 - m);
    if constexpr (std::endian::native == std::endian::little)
        return (Diff >> Before) == 0;
    else
        return (Diff << Before) == 0;
}

// Out of line: the refusals of a string, shared by every walk so their
// texts cannot drift apart.
[[gnu::cold, gnu::noinline]] void RefuseStringCount(uint32_t Count)
{
    MatchSpec::Refuse("a string count of %u (0 to %u)", Count, kMaxStringCount - 1);
}

// A checked string (Count bytes, 0 to 1023) into a record's text: the
// bytes before the first 00 among them, all of them when there is none
// (the writer always ends a string with its 00, but a peer's or a file's
// form need not, and a count of 0 is the empty string). Most
// strings read back what the record already holds (item names, a match
// spec read again): those are left untouched. The record's text holds no
// 00, so its bytes followed by a 00 are exactly the text before the first
// 00 and need no search of their own; when nothing follows that 00 the
// terminators are compared with the text in one go.
//
// bPreceded: the 8 bytes before pText are readable too (a form read in
// place, where every string follows at least the tag and the state), so
// texts of up to 16 bytes compare without a branch on their length.
template <bool bPreceded>
inline void FillText(XString& s, const char* pText, uint32_t Count)
{
    const uint32_t Held = s.GetLength();
    if (Count == Held + 1)
    {
        if (bPreceded && Count <= 16 ? SameUpTo16(s, pText, Count) : SameText(s, pText, Count))
            return;
    }
    else if (Held < Count && pText[Held] == 0 && SameText(s, pText, Held))
        return;
    MatchSpec::AssignShared(s, pText, TextLength(pText, Count));
}

// Out of the walk's way: a name that is not the short one held.
[[gnu::noinline]] void FillTextOutOfLine(XString& s, const char* pText, uint32_t Count)
{
    FillText<true>(s, pText, Count);
}

// Whether the checked string of Count bytes at pText (read in place, with
// at least 16 bytes of the form before it) is s and its terminator, for
// the short strings of up to 16 bytes: the 16 bytes that end each (a
// string's header comes before its characters in the same block) compared
// at once, those before the strings left out. False for any other (which
// then goes through FillText).
inline bool SameShortName(const XString& s, const char* pText, uint32_t Count)
{
    constexpr uint32_t kShortest = 16 - sizeof(XString::Header);
    const uint32_t Held = s.GetLength();
    if (Count != Held + 1 || Count > 16 || Count < kShortest)
        return false;
#if defined(__SSE2__)
    const __m128i Held16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const char*>(s) + Count - 16));
    const __m128i Read16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + Count - 16));
    const uint32_t Differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Held16, Read16))) & 0xFFFFu;
    return (Differ >> (16 - Count)) == 0;
#else
    return SameUpTo16(s, pText, Count);
#endif
}

// The bytes of a record whose fields are all of fixed size (no string, no
// list), 0 for any other. Folded to a constant where it is used.
class FixedSize
{
public:
    size_t m_Bytes = 0;
    bool m_bFixed = true;

    void operator()(const char*, bool&) { m_Bytes += 1; }
    void operator()(const char*, uint8_t&) { m_Bytes += 1; }
    void operator()(const char*, uint32_t&) { m_Bytes += 4; }
    void operator()(const char*, int32_t&) { m_Bytes += 4; }
    void operator()(const char*, float&) { m_Bytes += 4; }
    void operator()(const char*, MatchPosition&) { m_Bytes += 8; }
    void operator()(const char*, GUID&) { m_Bytes += 16; }
    void operator()(const char*, XString&) { m_bFixed = false; }
    template <class T, uint32_t N>
    void operator()(const char*, FixedList<T, N>&)
    {
        m_bFixed = false;
    }
    template <class R>
    void operator()(const char*, R& rRecord)
    {
        rRecord.Visit(*this);
    }
};

template <class R>
size_t FixedFormSize()
{
    if constexpr (std::is_class_v<R>)
    {
        R Record{};
        FixedSize size;
        size(nullptr, Record);
        return size.m_bFixed ? size.m_Bytes : 0;
    }
    else
    {
        R Value{};
        FixedSize size;
        size(nullptr, Value);
        return size.m_Bytes;
    }
}

// Gathers the whole form in one buffer, reversed as the writer is, and
// hands it to the stream in one write.
template <bool bSwap>
class BinaryOut
{
public:
    explicit BinaryOut(std::vector<uint8_t>& rBytes) : m_rBytes(rBytes)
    {
        if (m_rBytes.size() < 4096)
            m_rBytes.resize(4096);
        m_pAt = m_rBytes.data();
        m_pEnd = m_pAt + m_rBytes.size();
    }
    size_t Size() const { return static_cast<size_t>(m_pAt - m_rBytes.data()); }

    void Room(size_t n)
    {
        if (static_cast<size_t>(m_pEnd - m_pAt) >= n)
            return;
        const size_t Used = Size();
        m_rBytes.resize((Used + n) * 2);
        m_pAt = m_rBytes.data() + Used;
        m_pEnd = m_rBytes.data() + m_rBytes.size();
    }
    void Raw(const void* p, size_t n)
    {
        Room(n);
        Put(p, n);
    }
    // Into room already made.
    void Put(const void* p, size_t n)
    {
        std::memcpy(m_pAt, p, n);
        m_pAt += n;
    }
    template <class T>
    void PutValue(T Value)
    {
        if constexpr (sizeof(T) == 1)
            Put(&Value, 1);
        else
        {
            uint32_t u = 0;
            std::memcpy(&u, &Value, 4);
            if constexpr (bSwap)
                u = __builtin_bswap32(u);
            Put(&u, 4);
        }
    }
    template <class T>
    void Value(T Value)
    {
        Room(sizeof(T));
        PutValue(Value);
    }

    void operator()(const char*, bool& b) { Value<uint8_t>(b ? 1 : 0); }
    void operator()(const char*, uint8_t& n) { Value(n); }
    void operator()(const char*, uint32_t& n) { Value(n); }
    void operator()(const char*, int32_t& n) { Value(n); }
    void operator()(const char*, float& f) { Value(f); }
    void operator()(const char*, MatchPosition& p)
    {
        Value(p.x);
        Value(p.y);
    }
    void operator()(const char*, GUID& g)
    {
        uint8_t aBytes[16];
        const uint32_t Data1 = bSwap ? Swapped(g.Data1) : g.Data1;
        const uint16_t Data2 = bSwap ? Swapped(g.Data2) : g.Data2;
        const uint16_t Data3 = bSwap ? Swapped(g.Data3) : g.Data3;
        std::memcpy(aBytes, &Data1, 4);
        std::memcpy(aBytes + 4, &Data2, 2);
        std::memcpy(aBytes + 6, &Data3, 2);
        std::memcpy(aBytes + 8, g.Data4, 8);
        Raw(aBytes, 16);
    }
    void operator()(const char*, XString& s)
    {
        const uint32_t Length = s.GetLength();
        Room(4 + Length + 1);
        PutText(s, Length);
    }
    template <class T, uint32_t N>
    void operator()(const char*, FixedList<T, N>& rList)
    {
        const uint32_t Count = rList.GetCount();
        Value(Count);
        if constexpr (std::is_same_v<T, uint8_t>)
            return Raw(&rList[0], Count);
        else if constexpr (std::is_same_v<T, RoundEquipEntry>)
        {
            // Most of the form: one room check per entry.
            for (uint32_t i = 0; i < Count; ++i)
            {
                RoundEquipEntry& rEntry = rList[i];
                const uint32_t Length = rEntry.Name.GetLength();
                Room(4 + Length + 1 + 3);
                PutText(rEntry.Name, Length);
                const uint8_t aTail[3] = {rEntry.Ammo, rEntry.Delay, static_cast<uint8_t>(rEntry.Enabled ? 1 : 0)};
                Put(aTail, 3);
            }
            return;
        }
        else if constexpr (std::is_class_v<T> && !std::is_same_v<T, XString>)
        {
            // Records of fixed-size fields: room for the whole run at once.
            if (const size_t nItem = FixedFormSize<T>())
            {
                Room(nItem * Count);
                Reserved put(*this);
                for (uint32_t i = 0; i < Count; ++i)
                    put(nullptr, rList[i]);
                return;
            }
        }
        for (uint32_t i = 0; i < Count; ++i)
            (*this)(nullptr, rList[i]);
    }
    template <class R>
    void operator()(const char*, R& rRecord)
    {
        rRecord.Visit(*this);
    }

private:
    // The fields of a fixed-size record into room already made.
    class Reserved
    {
    public:
        explicit Reserved(BinaryOut& rOut) : m_rOut(rOut) {}
        void operator()(const char*, bool& b) { m_rOut.PutValue<uint8_t>(b ? 1 : 0); }
        void operator()(const char*, uint8_t& n) { m_rOut.PutValue(n); }
        void operator()(const char*, uint32_t& n) { m_rOut.PutValue(n); }
        void operator()(const char*, int32_t& n) { m_rOut.PutValue(n); }
        void operator()(const char*, float& f) { m_rOut.PutValue(f); }
        void operator()(const char*, MatchPosition& p)
        {
            m_rOut.PutValue(p.x);
            m_rOut.PutValue(p.y);
        }
        // Fields of other records (only walked where the room is not made
        // ahead) go through the checked writes.
        void operator()(const char* pszName, GUID& g) { m_rOut(pszName, g); }
        void operator()(const char* pszName, XString& s) { m_rOut(pszName, s); }
        template <class T, uint32_t N>
        void operator()(const char* pszName, FixedList<T, N>& rList)
        {
            m_rOut(pszName, rList);
        }
        template <class R>
        void operator()(const char*, R& rRecord)
        {
            rRecord.Visit(*this);
        }

    private:
        BinaryOut& m_rOut;
    };

    // A string's count and its text with the terminator, into room made.
    void PutText(const XString& s, uint32_t Length)
    {
        PutValue(Length + 1);
        CopyText(m_pAt, s, Length + 1);
        m_pAt += Length + 1;
    }

    std::vector<uint8_t>& m_rBytes;
    uint8_t* m_pAt;
    uint8_t* m_pEnd;
};

// Bytes at hand in memory (a memory stream's own buffer): read in place.
class WindowSource
{
public:
    WindowSource(const uint8_t* p, uint64_t n) : m_pAt(p), m_pEnd(p + n) {}
    bool Ok() const { return m_bOk; }
    // Nothing more is at hand after a failure, so later takes fail without
    // a check of their own.
    void Fail()
    {
        m_bOk = false;
        m_pEnd = m_pAt;
    }
    size_t Used(const uint8_t* pStart) const { return static_cast<size_t>(m_pAt - pStart); }
    // For walks that run over many items with the position in a register.
    const uint8_t* At() const { return m_pAt; }
    const uint8_t* End() const { return m_pEnd; }
    void MoveTo(const uint8_t* p) { m_pAt = p; }
    // The next n bytes in place, null (failed) when fewer remain.
    const uint8_t* Take(size_t n, uint8_t*)
    {
        if (static_cast<size_t>(m_pEnd - m_pAt) < n)
        {
            Fail();
            return nullptr;
        }
        const uint8_t* p = m_pAt;
        m_pAt += n;
        return p;
    }

private:
    const uint8_t* m_pAt;
    const uint8_t* m_pEnd;
    bool m_bOk = true;
};

// The same bytes again after a first pass over them held: the walk takes
// the same sizes in the same order, so no take can run past the end and
// none is checked a second time.
class CheckedWindow
{
public:
    explicit CheckedWindow(const uint8_t* p) : m_pAt(p) {}
    static constexpr bool Ok() { return true; }
    static void Fail() {}
    size_t Used(const uint8_t* pStart) const { return static_cast<size_t>(m_pAt - pStart); }
    const uint8_t* At() const { return m_pAt; }
    void MoveTo(const uint8_t* p) { m_pAt = p; }
    const uint8_t* Take(size_t n, uint8_t*)
    {
        const uint8_t* p = m_pAt;
        m_pAt += n;
        return p;
    }

private:
    const uint8_t* m_pAt;
};

// Any other stream, through the shared bounded reader.
class StreamSource
{
public:
    explicit StreamSource(BoundedValueReader& rIn) : m_rIn(rIn) {}
    bool Ok() const { return m_rIn.Ok(); }
    void Fail() { m_rIn.Fail(); }
    const uint8_t* Take(size_t n, uint8_t* pBuffer) { return m_rIn.Bytes(pBuffer, n) ? pBuffer : nullptr; }

private:
    BoundedValueReader& m_rIn;
};

// What a read does with the fields it walks: fill stores every field;
// check stores what the validity check reads and only measures strings;
// skip only measures. Every mode fails on the same bytes the same way.
enum class ReadMode
{
    kFill,
    kCheck,
    kSkip,
};

// The records the validity check reads fields of (counts, team indices,
// rope swings, class identifiers). The items of every other record (grubs,
// equipment entries, the live round) are only measured by the check pass:
// storing them into the scratch record would cost more than reading them.
template <class R>
constexpr bool kCheckedRecord =
    std::is_same_v<R, MatchHeaderSpec> || std::is_same_v<R, MatchTeamSpec> || std::is_same_v<R, AllianceSpec> ||
    std::is_same_v<R, MatchRoundSpec> || std::is_same_v<R, MatchRoundTeamSpec>;

// The name counts of the last equipment list walked. Every round team
// lists the same equipment by name, so the next list's names are mostly
// as long: stepping over an entry by the count seen there lets the walk
// go on without waiting for each count to load, and a count that differs
// only corrects the step. Only the speed depends on it.
uint32_t g_aNameCounts[MatchSpec::kMaxEquip];

// Reads the fields; the first failure sticks and ends the walk. Lists of a
// count above their capacity and strings of a count of 1024 or more fail
// it.
template <class Source, bool bSwap, ReadMode Mode>
class BinaryIn
{
public:
    static constexpr bool bStore = Mode != ReadMode::kSkip;
    // The second pass walks bytes the first one already held: every take is
    // in range and every count was checked there.
    static constexpr bool bTrusted = std::is_same_v<Source, CheckedWindow>;

    explicit BinaryIn(Source& rIn) : m_rIn(rIn) {}

    // Skipping, fixed-size fields are only counted and taken together
    // before the next count (or at the end of the record): one bounds check
    // for a run of them. A form that ends inside the run fails all the same.
    void Flush()
    {
        if constexpr (Mode == ReadMode::kSkip)
        {
            // In place: the bytes are at hand and need no buffer.
            static_assert(std::is_same_v<Source, WindowSource>);
            if (m_Pending)
                m_rIn.Take(m_Pending, nullptr);
            m_Pending = 0;
        }
    }
    // A run of n bytes no field keeps.
    void Skip(size_t n)
    {
        if constexpr (Mode == ReadMode::kSkip)
            m_Pending += n;
    }

    // A field: read, and stored unless the mode only measures.
    template <class T>
    void Field(T& rField)
    {
        if constexpr (!bStore)
            Skip(sizeof(T));
        else
        {
            T Read{};
            if (Value(Read))
                rField = Read;
        }
    }

    // The next value, always decoded (counts steer the walk in every mode).
    template <class T>
    bool Value(T& rValue)
    {
        uint8_t aBuffer[sizeof(T)];
        const uint8_t* p = m_rIn.Take(sizeof(T), aBuffer);
        if (!bTrusted && !p)
            return false;
        if constexpr (sizeof(T) == 1)
            rValue = static_cast<T>(*p);
        else
        {
            T Value;
            std::memcpy(&Value, p, sizeof(T));
            rValue = bSwap ? Swapped(Value) : Value;
        }
        return true;
    }

    void operator()(const char*, bool& b)
    {
        if constexpr (!bStore)
            return Skip(1);
        uint8_t n = 0;
        if (Value(n))
            b = n != 0;
    }
    void operator()(const char*, uint8_t& n) { Field(n); }
    void operator()(const char*, uint32_t& n) { Field(n); }
    void operator()(const char*, int32_t& n)
    {
        if constexpr (!bStore)
            return Skip(4);
        uint32_t u = 0;
        if (Value(u))
            n = static_cast<int32_t>(u);
    }
    void operator()(const char*, float& f)
    {
        if constexpr (!bStore)
            return Skip(4);
        uint32_t u = 0;
        if (Value(u))
            std::memcpy(&f, &u, 4);
    }
    void operator()(const char*, MatchPosition& p)
    {
        (*this)(nullptr, p.x);
        (*this)(nullptr, p.y);
    }
    void operator()(const char*, GUID& g)
    {
        if constexpr (!bStore)
            return Skip(16);
        uint32_t Data1 = 0;
        uint16_t Data2 = 0, Data3 = 0;
        if (!Value(Data1) || !Value(Data2) || !Value(Data3))
            return;
        uint8_t aBuffer[8];
        const uint8_t* p = m_rIn.Take(8, aBuffer);
        if (p && bStore)
        {
            g.Data1 = Data1;
            g.Data2 = Data2;
            g.Data3 = Data3;
            std::memcpy(g.Data4, p, 8);
        }
    }
    void operator()(const char*, XString& s)
    {
        Flush();
        uint32_t Count = 0;
        if (!Value(Count))
            return;
        // The count includes the closing 00 the writer puts; a count of 0
        // (no bytes) and bytes without a 00 still read (FillText).
        if (!bTrusted && Count >= kMaxStringCount)
        {
            RefuseStringCount(Count);
            m_rIn.Fail();
            return;
        }
        char aBuffer[kMaxStringCount];
        const char* pText = reinterpret_cast<const char*>(m_rIn.Take(Count, reinterpret_cast<uint8_t*>(aBuffer)));
        if ((!bTrusted && !pText) || Mode != ReadMode::kFill)
            return;
        FillText<bTrusted>(s, pText, Count);
    }
    template <class T, uint32_t N>
    void operator()(const char* pszName, FixedList<T, N>& rList)
    {
        Flush();
        uint32_t Count = 0;
        if (!Value(Count))
            return;
        if (!bTrusted && Count > N)
        {
            MatchSpec::Refuse("a %s count of %u (at most %u)", pszName ? pszName : "list", Count, N);
            m_rIn.Fail();
            return;
        }
        for (uint32_t i = Items(rList, Count); i < Count && m_rIn.Ok(); ++i)
            (*this)(pszName, rList[i]);
        if (bStore && m_rIn.Ok())
            rList.SetCountUnchecked(Count);
    }

    // The items of a list walked whole, for the lists that are most of the
    // form; the number done (the rest go field by field). Each fails on the
    // same bytes with the same refusal as the walk by fields.
    template <class T, uint32_t N>
    uint32_t Items(FixedList<T, N>& rList, uint32_t Count)
    {
        static_assert(!std::is_same_v<T, RoundEquipEntry> || N <= MatchSpec::kMaxEquip);
        if constexpr (std::is_same_v<T, uint8_t> && bStore)
        {
            // Bytes as they stand: one take for the run.
            uint8_t aBuffer[N];
            const uint8_t* p = m_rIn.Take(Count, aBuffer);
            if (bTrusted || p)
                std::memcpy(&rList[0], p, Count);
            return Count;
        }
        else if constexpr (std::is_same_v<T, RoundEquipEntry> && std::is_same_v<Source, WindowSource> &&
                           Mode != ReadMode::kFill)
            return MeasureEquipment(Count);
        else if constexpr (std::is_class_v<T> && Mode == ReadMode::kCheck && !kCheckedRecord<T> &&
                           std::is_same_v<Source, WindowSource>)
        {
            // Records of fixed-size fields the check does not read: the
            // whole run in one take, which fails wherever a take per item
            // would.
            const size_t nItem = FixedFormSize<T>();
            if (nItem == 0)
                return 0;
            m_rIn.Take(nItem * Count, nullptr);
            return Count;
        }
        else if constexpr (std::is_same_v<T, RoundEquipEntry> && bTrusted && Mode == ReadMode::kFill)
            return FillEquipment(rList, Count);
        else
            return 0;
    }

    // Equipment entries (a name, then ammo, delay and the enabled flag)
    // only measured: while a whole entry of the longest name fits in what
    // remains, only the name's count needs a look; the last
    // entries before the end of the form go field by field.
    uint32_t MeasureEquipment(uint32_t Count)
    {
        constexpr size_t kLongest = 4 + (kMaxStringCount - 1) + 3;
        const uint8_t* p = m_rIn.At();
        const uint8_t* const pEnd = m_rIn.End();
        if (static_cast<size_t>(pEnd - p) < kLongest)
            return 0;
        const uint8_t* const pLast = pEnd - kLongest;
        uint32_t i = 0;
        for (; i < Count && p <= pLast; ++i)
        {
            uint32_t n;
            std::memcpy(&n, p, 4);
            if (bSwap)
                n = Swapped(n);
            if (n >= kMaxStringCount)
            {
                RefuseStringCount(n);
                m_rIn.Fail();
                return Count;
            }
            p = NextEntry(p, n, i);
        }
        m_rIn.MoveTo(p);
        return i;
    }

    // The entry after the one at p whose name count is n (0 to 1023, and
    // the whole entry in the form; i below the list's capacity): by the count of the last list's entry i
    // where they agree, as a branch the processor runs ahead of.
    static const uint8_t* NextEntry(const uint8_t* p, uint32_t n, uint32_t i)
    {
        const uint32_t Guess = g_aNameCounts[i];
        // As a number: the guess may point past the form until it is
        // confirmed. Opaque, so that where the counts agree the step is not
        // rebuilt from the count just loaded (which would put that load
        // back in the walk's way).
        uintptr_t Next = reinterpret_cast<uintptr_t>(p) + 4 + Guess + 3;
        asm("" : "+r"(Next));
        if (n == Guess) [[likely]]
            return reinterpret_cast<const uint8_t*>(Next);
        g_aNameCounts[i] = n;
        return p + 4 + n + 3;
    }

    // Equipment entries into the record, the bytes checked already.
    template <uint32_t N>
    uint32_t FillEquipment(FixedList<RoundEquipEntry, N>& rList, uint32_t Count)
    {
        const uint8_t* p = m_rIn.At();
        for (uint32_t i = 0; i < Count; ++i)
        {
            RoundEquipEntry& rEntry = rList[i];
            uint32_t n;
            std::memcpy(&n, p, 4);
            if (bSwap)
                n = Swapped(n);
            const char* pText = reinterpret_cast<const char*>(p + 4);
            // Item names are short and mostly read back what is held.
            if (!SameShortName(rEntry.Name, pText, n)) [[unlikely]]
                FillTextOutOfLine(rEntry.Name, pText, n);
            p = NextEntry(p, n, i);
            rEntry.Ammo = p[-3];
            rEntry.Delay = p[-2];
            rEntry.Enabled = p[-1] != 0;
        }
        m_rIn.MoveTo(p);
        return Count;
    }
    template <class R>
    void operator()(const char*, R& rRecord)
    {
        if constexpr (Mode == ReadMode::kCheck && !kCheckedRecord<R>)
        {
            BinaryIn<Source, bSwap, ReadMode::kSkip> skip(m_rIn);
            rRecord.Visit(skip);
            skip.Flush();
        }
        else
            rRecord.Visit(*this);
    }

    // Items 2 to 9 of the form into the record, the tag and the state.
    bool Read(MatchSpecRecord& rSpec, uint32_t& rTag, uint32_t& rState)
    {
        Value(rTag);
        Value(rState);
        rSpec.m_Match.Visit(*this);
        (*this)(nullptr, rSpec.m_Round);
        (*this)(nullptr, rSpec.m_CurrentRound);
        return m_rIn.Ok();
    }

private:
    Source& m_rIn;
    size_t m_Pending = 0;
};

std::vector<uint8_t> g_OutBytes;
MatchSpecRecord g_Scratch;

// The two walks below are flattened for speed. Under the address sanitizer
// every inlined access carries its checks, and the flattened walks took the
// compiler over two minutes of this one file (ten times the rest of it):
// a checking build is not timed, so it keeps the calls.
#if defined(__SANITIZE_ADDRESS__)
#define MATCH_SPEC_FLATTEN
#else
#define MATCH_SPEC_FLATTEN [[gnu::flatten]]
#endif

// Flattened: every field's write inlined into one walk, as a call per
// field would cost more than the field.
template <bool bSwap>
MATCH_SPEC_FLATTEN HRESULT Write(StreamWriter& rWriter)
{
    BinaryOut<bSwap> out(g_OutBytes);
    uint32_t Tag = MatchSpec::GetSpecTag(), State = g_State;
    out(nullptr, Tag);
    out(nullptr, State);
    g_Ms.m_Match.Visit(out);
    g_Ms.m_Round.Visit(out);
    out(nullptr, g_Ms.m_CurrentRound);
    return rWriter.WriteBytes(g_OutBytes.data(), static_cast<uint32_t>(out.Size()));
}

// In place: a first pass into the scratch record decides whether the form
// holds (strings and the records the check does not read only measured);
// only then a second pass, which cannot fail
// on the same bytes, fills the match spec. Nothing is copied whole.
template <bool bSwap>
MATCH_SPEC_FLATTEN HRESULT ReadInPlace(BoundedValueReader& rIn, const uint8_t* pBytes, uint64_t nBytes)
{
    uint32_t Tag = 0, State = 0;
    WindowSource check(pBytes, nBytes);
    BinaryIn<WindowSource, bSwap, ReadMode::kCheck> checker(check);
    if (!checker.Read(g_Scratch, Tag, State))
        return E_FAIL;
    if (!MatchSpec::IsValid(g_Scratch, State))
        return E_FAIL;
    CheckedWindow fill(pBytes);
    BinaryIn<CheckedWindow, bSwap, ReadMode::kFill> filler(fill);
    filler.Read(g_Ms, Tag, State);
    rIn.Skip(fill.Used(pBytes));
    MatchSpec::SetSpecTag(Tag);
    g_State = static_cast<MatchSpec::eState>(State);
    return S_OK;
}

// Through the bounded reader: into a copy of the match spec, which is
// committed whole once it holds.
template <bool bSwap>
HRESULT ReadThrough(BoundedValueReader& rIn)
{
    uint32_t Tag = 0, State = 0;
    g_Scratch = g_Ms;
    StreamSource source(rIn);
    BinaryIn<StreamSource, bSwap, ReadMode::kFill> reader(source);
    if (!reader.Read(g_Scratch, Tag, State) || !MatchSpec::IsValid(g_Scratch, State))
        return E_FAIL;
    g_Ms = g_Scratch;
    MatchSpec::SetSpecTag(Tag);
    g_State = static_cast<MatchSpec::eState>(State);
    return S_OK;
}
} // namespace

namespace MatchSpec
{
HRESULT WriteBinary(StreamWriter& rWriter)
{
    return rWriter.IsSwapped() ? Write<true>(rWriter) : Write<false>(rWriter);
}

HRESULT ReadBinary(StreamReader& rReader)
{
    ClearRefusal();
    BoundedValueReader in(rReader);
    const bool bSwap = rReader.IsSwapped();
    const uint8_t* pBytes = nullptr;
    const uint64_t nBytes = in.Window(&pBytes);
    HRESULT hr = E_FAIL;
    if (in.Ok() && nBytes == in.Remaining())
        hr = bSwap ? ReadInPlace<true>(in, pBytes, nBytes) : ReadInPlace<false>(in, pBytes, nBytes);
    else if (in.Ok())
        hr = bSwap ? ReadThrough<true>(in) : ReadThrough<false>(in);
    if (XFAILED(hr) && !*GetLastRefusal())
        Refuse("the stream ended or failed before the whole match spec");
    return XFAILED(hr) ? E_FAIL : S_OK;
}

HRESULT SaveFiles(const char* pszFileName)
{
    static const struct
    {
        const char* pszFormat;
        bool bBigEndian;
    } kTwins[] = {{"%s.lef", false}, {"%s.bef", true}};
    for (const auto& twin : kTwins)
    {
        XString strPath;
        strPath.Format(twin.pszFormat, pszFileName);
        StreamWriter writer;
        // The byte order of the file, not of the machine: ".lef" is
        // little-endian and ".bef" big-endian wherever they are written.
        const bool bBigMachine = std::endian::native == std::endian::big;
        HRESULT hr = writer.Open(strPath, twin.bBigEndian != bBigMachine);
        if (XSUCCEEDED(hr))
            hr = WriteBinary(writer);
        HRESULT hrClose = writer.Close();
        if (XFAILED(hr))
            return hr;
        if (XFAILED(hrClose))
            return hrClose;
    }
    return S_OK;
}

HRESULT LoadFile(const char* pszFileName)
{
    XString strPath;
    strPath.Format("%s.lef", pszFileName);
    StreamReader reader;
    // A file that cannot be opened fails like one that cannot be read.
    if (XFAILED(reader.Open(strPath)))
    {
        ClearRefusal();
        Refuse("cannot open '%s'", static_cast<const char*>(strPath));
        return E_FAIL;
    }
    return ReadBinary(reader);
}
} // namespace MatchSpec
