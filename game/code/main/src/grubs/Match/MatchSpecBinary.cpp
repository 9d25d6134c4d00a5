// The binary form: the records' fields in their order, each by its type
// (bool and u8 one byte, 32-bit values and floats four, GUIDs Data1, Data2,
// Data3 in stream order and Data4 as it is, strings a count of length + 1
// and the characters with their terminator, lists a count and that many
// items), in the byte order the stream's mark gives.
#include <cstring>
#include <bit>
#include <vector>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/MatchSpecCheck.h"
#include "grubs/framework/BoundedValueReader.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

namespace
{
constexpr uint32_t kMaxStringCount = 1024;

// Gathers the whole form in memory, reversed as the writer is, and hands it
// to the stream in one write.
class BinaryOut
{
public:
    explicit BinaryOut(bool bSwap) : m_bSwap(bSwap) { m_Bytes.clear(); }

    void Raw(const void* p, size_t n)
    {
        const uint8_t* pBytes = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), pBytes, pBytes + n);
    }
    template <class T>
    void Value(T Value)
    {
        uint8_t aBytes[sizeof(T)];
        std::memcpy(aBytes, &Value, sizeof(T));
        if (m_bSwap)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(aBytes[i], aBytes[sizeof(T) - 1 - i]);
        Raw(aBytes, sizeof(T));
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
        Value(g.Data1);
        Value(g.Data2);
        Value(g.Data3);
        Raw(g.Data4, 8);
    }
    void operator()(const char*, XString& s)
    {
        const uint32_t Length = s.GetLength();
        Value(Length + 1);
        Raw(static_cast<const char*>(s), Length + 1);
    }
    template <class T, uint32_t N>
    void operator()(const char*, FixedList<T, N>& rList)
    {
        Value(rList.GetCount());
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
            (*this)(nullptr, rList[i]);
    }
    template <class R>
    void operator()(const char*, R& rRecord)
    {
        rRecord.Visit(*this);
    }

    static std::vector<uint8_t> m_Bytes;

private:
    bool m_bSwap;
};
std::vector<uint8_t> BinaryOut::m_Bytes;

// Reads through the shared bounded reader; the first failure sticks and
// ends the walk. Lists of a count above their capacity and strings of a
// count of 1024 or more fail it.
class BinaryIn
{
public:
    explicit BinaryIn(BoundedValueReader& rIn) : m_In(rIn) {}

    void operator()(const char*, bool& b)
    {
        uint8_t n = 0;
        if (m_In.U8(n))
            b = n != 0;
    }
    void operator()(const char*, uint8_t& n) { m_In.U8(n); }
    void operator()(const char*, uint32_t& n) { m_In.U32(n); }
    void operator()(const char*, int32_t& n)
    {
        uint32_t u = 0;
        if (m_In.U32(u))
            n = static_cast<int32_t>(u);
    }
    void operator()(const char*, float& f)
    {
        uint32_t u = 0;
        if (m_In.U32(u))
            std::memcpy(&f, &u, 4);
    }
    void operator()(const char*, MatchPosition& p)
    {
        (*this)(nullptr, p.x);
        (*this)(nullptr, p.y);
    }
    void operator()(const char*, GUID& g)
    {
        m_In.U32(g.Data1);
        m_In.U16(g.Data2);
        m_In.U16(g.Data3);
        m_In.Bytes(g.Data4, 8);
    }
    void operator()(const char*, XString& s)
    {
        uint32_t Count = 0;
        if (!m_In.U32(Count))
            return;
        if (Count >= kMaxStringCount)
        {
            MatchSpec::Refuse("a string count of %u (at most %u)", Count, kMaxStringCount - 1);
            m_In.Fail();
            return;
        }
        char aText[kMaxStringCount];
        if (!m_In.Bytes(aText, Count))
            return;
        const void* pEnd = std::memchr(aText, 0, Count);
        const uint32_t Length = pEnd ? static_cast<uint32_t>(static_cast<const char*>(pEnd) - aText) : Count;
        // Most strings read back what the record already holds (item names,
        // a specification read again): leave those untouched.
        if (s.GetLength() != Length || std::memcmp(static_cast<const char*>(s), aText, Length) != 0)
            s.Assign(aText, Length);
    }
    template <class T, uint32_t N>
    void operator()(const char* pszName, FixedList<T, N>& rList)
    {
        uint32_t Count = 0;
        if (!m_In.U32(Count))
            return;
        if (Count > N)
        {
            MatchSpec::Refuse("a %s count of %u (at most %u)", pszName ? pszName : "list", Count, N);
            m_In.Fail();
            return;
        }
        for (uint32_t i = 0; i < Count && m_In.Ok(); ++i)
            (*this)(pszName, rList[i]);
        if (m_In.Ok())
            rList.SetCountUnchecked(Count);
    }
    template <class R>
    void operator()(const char*, R& rRecord)
    {
        rRecord.Visit(*this);
    }

private:
    BoundedValueReader& m_In;
};

MatchSpecRecord g_Scratch;

void WriteRecord(BinaryOut& rOut, MatchSpecRecord& rSpec, uint32_t Tag, uint32_t State)
{
    rOut.Value(Tag);
    rOut.Value(State);
    rSpec.m_Match.Visit(rOut);
    rSpec.m_Round.Visit(rOut);
    rOut.Value(rSpec.m_CurrentRound);
}
} // namespace

namespace MatchSpec
{
HRESULT WriteBinary(StreamWriter& rWriter)
{
    BinaryOut out(rWriter.IsSwapped());
    WriteRecord(out, g_Ms, GetSpecTag(), g_State);
    return rWriter.WriteBytes(BinaryOut::m_Bytes.data(), static_cast<uint32_t>(BinaryOut::m_Bytes.size()));
}

HRESULT ReadBinary(StreamReader& rReader)
{
    uint32_t Tag = 0, State = 0;
    HRESULT hr = S_OK;
    ClearRefusal();
    g_Scratch = g_Ms;
    {
        BoundedValueReader in(rReader);
        BinaryIn walk(in);
        in.U32(Tag);
        in.U32(State);
        g_Scratch.m_Match.Visit(walk);
        g_Scratch.m_Round.Visit(walk);
        walk(nullptr, g_Scratch.m_CurrentRound);
        hr = in.Result();
    }
    if (XFAILED(hr))
    {
        if (!*GetLastRefusal())
            Refuse("the stream ended or failed (0x%08X)", static_cast<uint32_t>(hr));
        return E_FAIL;
    }
    if (!IsValid(g_Scratch, State))
        return E_FAIL;
    g_Ms = g_Scratch;
    SetSpecTag(Tag);
    g_State = static_cast<eState>(State);
    return S_OK;
}

HRESULT SaveFiles(const char* pszFileName)
{
    static const struct
    {
        const char* pszFormat;
        bool bReversed;
    } kTwins[] = {{"%s.lef", false}, {"%s.bef", true}};
    for (const auto& twin : kTwins)
    {
        XString strPath;
        strPath.Format(twin.pszFormat, pszFileName);
        StreamWriter writer;
        // The byte order of the file, not of the machine: ".lef" is
        // little-endian and ".bef" big-endian wherever they are written.
        const bool bLittleMachine = std::endian::native == std::endian::little;
        HRESULT hr = writer.Open(strPath, bLittleMachine ? twin.bReversed : !twin.bReversed);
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
