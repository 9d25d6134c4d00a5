// The match spec's tests: a fresh match spec per test and a
// field-by-field description of a whole record for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "grubs/Match/MatchSpec.h"

namespace MatchSpecTest
{
// One line per field, "path = value", in the records' order.
class Describer
{
public:
    std::string m_Text;
    std::string m_Path;

    void Line(const char* pszName, const std::string& value) { m_Text += m_Path + pszName + " = " + value + "\n"; }
    void operator()(const char* n, bool& b) { Line(n, b ? "true" : "false"); }
    void operator()(const char* n, uint8_t& v) { Line(n, std::to_string(v)); }
    void operator()(const char* n, uint32_t& v) { Line(n, std::to_string(v)); }
    void operator()(const char* n, int32_t& v) { Line(n, std::to_string(v)); }
    void operator()(const char* n, float& f)
    {
        // The float goes in as its raw bits, so two descriptions match only when the values are
        // bit for bit equal. 1.0f prints as 1065353216, and 0.0f and -0.0f differ although ==
        // calls them equal.
        uint32_t u = 0;
        __builtin_memcpy(&u, &f, 4);
        Line(n, std::to_string(u));
    }
    void operator()(const char* n, MatchPosition& p)
    {
        (*this)((std::string(n) + ".x").c_str(), p.x);
        (*this)((std::string(n) + ".y").c_str(), p.y);
    }
    void operator()(const char* n, GUID& g)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                      g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        Line(n, sz);
    }
    // The quotes keep an empty string or a trailing space visible in a failure message.
    void operator()(const char* n, XString& s) { Line(n, std::string("\"") + static_cast<const char*>(s) + "\""); }
    template <class T, uint32_t N>
    void operator()(const char* n, FixedList<T, N>& rList)
    {
        // The count comes before the elements, so lists of different length are reported at their
        // count line.
        Line(n, "count " + std::to_string(rList.GetCount()));
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
            (*this)((std::string(n) + "[" + std::to_string(i) + "]").c_str(), rList[i]);
    }
    // Fallback for nested records: the exact overloads and the more specialised FixedList one win
    // over it. A new field type with neither an overload here nor a Visit method fails to compile
    // instead of being skipped.
    template <class R>
    void operator()(const char* n, R& rRecord)
    {
        // Nested Visit calls extend m_Path, so the old prefix must come back afterwards, or the
        // next sibling field would be listed under this record.
        const std::string saved = m_Path;
        m_Path += std::string(n) + ".";
        rRecord.Visit(*this);
        m_Path = saved;
    }
};

inline std::string Describe(MatchSpecRecord& rSpec)
{
    Describer d;
    // Visited directly, so match fields carry no prefix, while the two rounds' fields start with
    // "Round." and "CurrentRound.".
    rSpec.m_Match.Visit(d);
    d("Round", rSpec.m_Round);
    d("CurrentRound", rSpec.m_CurrentRound);
    return d.m_Text;
}

inline std::string DescribeLive() { return Describe(g_Ms); }

// Two descriptions compared line by line; a difference names its first line.
inline ::testing::AssertionResult Same(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // Searching from i - 1 keeps a mismatch on a newline in its own line: "a = 1\n" against "a =
    // 12\n" differs at index 5, and the search still goes back to the line's start. Both texts are
    // equal before i, so the offset suits either.
    const size_t start = actual.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return ::testing::AssertionFailure() << "first difference: \"" << actual.substr(from, actual.find('\n', from) - from)
                                         << "\" where \"" << expected.substr(from, expected.find('\n', from) - from)
                                         << "\" was expected";
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override { MatchSpec::ResetForTests(); }
    void TearDown() override { MatchSpec::ResetForTests(); }
};
} // namespace MatchSpecTest

#include "support/CaptureStream.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace MatchSpecTest
{
// The binary form of the live match spec, with its mark: reversed or
// in this machine's order.
inline std::string WriteBytes(bool bReversed)
{
    CaptureStream out;
    StreamWriter w;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_EQ(w.Attach(bReversed, &out), S_OK);
    EXPECT_EQ(MatchSpec::WriteBinary(w), S_OK);
    w.Close();
    return out.Text();
}

inline HRESULT ReadBytes(const std::string& bytes)
{
    QorPtr<XMemoryStream> pMemory(XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    StreamReader r;
    HRESULT hr = r.Attach(pMemory.Get());
    // A failed Attach skips the read and its code is returned, so tests can check input that is
    // refused.
    if (XSUCCEEDED(hr))
        hr = MatchSpec::ReadBinary(r);
    r.Close();
    return hr;
}
} // namespace MatchSpecTest
