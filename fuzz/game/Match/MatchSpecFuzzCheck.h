// What both match-match spec fuzz programs check of a match spec
// they read: no list count above its capacity, and its binary form reads
// back to the very same form.
#pragma once

#include <cstdlib>
#include <string>

#include "grubs/Match/MatchSpec.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace MatchSpecFuzz
{
class CountCheck
{
public:
    template <class T>
    void operator()(const char*, T&)
    {
    }
    template <class T, uint32_t N>
    void operator()(const char* pszName, FixedList<T, N>& rList)
    {
        if (rList.GetCount() > N)
            std::abort();
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
            Item(pszName, rList[i]);
    }
    template <class T>
    void Item(const char* pszName, T& rItem)
    {
        if constexpr (requires { rItem.Visit(*this); })
            rItem.Visit(*this);
    }
};

inline void CheckCounts()
{
    CountCheck check;
    g_Ms.m_Match.Visit(check);
    g_Ms.m_Round.Visit(check);
}

inline std::string Form(bool bReversed)
{
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateInstance());
    StreamWriter writer;
    writer.Attach(bReversed, pStream.Get());
    if (XFAILED(MatchSpec::WriteBinary(writer)))
        std::abort();
    writer.Close();
    XStreamStats stats = {};
    pStream->Stat(&stats);
    std::string bytes(stats.nSize, '\0');
    pStream->Seek(0, kSeekSet, nullptr);
    pStream->Read(bytes.data(), stats.nSize, nullptr);
    return bytes;
}

inline HRESULT Read(const void* pData, size_t nSize)
{
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize)));
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream.Get());
    if (XSUCCEEDED(hr))
        hr = MatchSpec::ReadBinary(reader);
    return hr;
}

// Written in both orders, each form reads back to the same form.
inline void CheckRoundTrip()
{
    CheckCounts();
    const std::string little = Form(false), big = Form(true);
    if (XFAILED(Read(big.data(), big.size())) || Form(false) != little)
        std::abort();
    if (XFAILED(Read(little.data(), little.size())) || Form(false) != little)
        std::abort();
}
} // namespace MatchSpecFuzz
