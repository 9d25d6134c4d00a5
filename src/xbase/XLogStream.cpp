/*
 * Implements the links of a logging chain: streams that decorate text, one that fans it out and
 * several that end the chain. The prefix and time streams share WriteLines, which cuts the text
 * into lines and remembers between calls whether the next byte starts a line. Each decorator holds
 * one reference to its target from construction to destruction, and the fan-out holds one for each
 * entry in its list. Failure codes travel back up the chain, and since the fan-out stops at the
 * first one, the order of its streams decides which of them still get the text.
 */
#include "xbase/XLogStream.h"

#include <cstdio>

#include "xbase/QorPointerList.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XTempString.h"
#include "xbase/XUnit.h"

QOR_IMPLEMENT_CLASS(XMultiStream, XMultiStream, &CLSID_XMultiStream, &g_XBaseUnit)
QOR_IMPLEMENT_CLASS(XNullStream, XNullStream, &CLSID_XNullStream, &g_XBaseUnit)
// One static instance, never made by class.
QOR_IMPLEMENT_ABSTRACT_CLASS(StaticNullStream, XNullStream, nullptr, &g_XBaseUnit)

namespace
{
// Cuts the text into lines (each ending just after a line feed, the last one
// maybe without) and writes each to the target, preceded by the prefix that
// WritePrefix writes when the line starts there. A failure stops the write
// at once and is returned; the line-start flag is then left as it was after
// the last successful write.
template <class WritePrefix>
HRESULT WriteLines(IXSequentialStream* pTarget, const void* pBuffer, uint32_t nCount, bool* pbLineStart,
                   WritePrefix writePrefix)
{
    // An empty write succeeds even without a target, and does not use up a pending line start.
    if (nCount == 0)
        return S_OK;
    if (!pTarget || !pBuffer)
        return E_POINTER;
    const char* pText = static_cast<const char*>(pBuffer);
    HRESULT hr = S_OK;
    uint32_t nStart = 0;
    while (nStart < nCount)
    {
        // At a line start, "a\nbc" goes out as prefix, "a\n", prefix, "bc". The flag then stays
        // false, so a following "d\n" continues the same line without a prefix.
        uint32_t nEnd = nStart;
        while (nEnd < nCount && pText[nEnd] != '\n')
            ++nEnd;
        const bool bLineFeed = nEnd < nCount;
        if (bLineFeed)
            ++nEnd;
        // The flag is cleared once the prefix is out and before the text is written, so a retry
        // after a failed text write does not repeat the prefix.
        if (*pbLineStart)
        {
            hr = writePrefix();
            if (XFAILED(hr))
                return hr;
            *pbLineStart = false;
        }
        hr = pTarget->Write(pText + nStart, nEnd - nStart, nullptr);
        if (XFAILED(hr))
            return hr;
        if (bLineFeed)
            *pbLineStart = true;
        nStart = nEnd;
    }
    // Only success codes get this far. Text ending in a line feed gives plain S_OK; otherwise the
    // target's own success code is passed on.
    return pText[nCount - 1] == '\n' ? S_OK : hr;
}

// A target held with one reference; a null one is reported.
IXSequentialStream* HoldTarget(IXSequentialStream* pStream)
{
    // The reference is taken here, in the constructors' initializer lists, and given back by the
    // destructors of the two decorating streams.
    QOR_ASSERT(pStream != 0);
    if (pStream)
        pStream->AddRef();
    return pStream;
}
} // namespace

// ---------------------------------------------------------------------------
// XPrefixStream

XPrefixStream::XPrefixStream(IXSequentialStream* pStream)
    : XTextStream(this, SelfTarget()), m_pTarget(HoldTarget(pStream))
{
}

XPrefixStream::~XPrefixStream()
{
    if (m_pTarget)
        m_pTarget->Release();
}

HRESULT XPrefixStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    if (!m_pTarget)
        return E_POINTER;
    return m_pTarget->Read(pBuffer, nCount, pnRead);
}

HRESULT XPrefixStream::Write(const void* pBuffer, uint32_t nCount, uint32_t*)
{
    // The lambda may use the target unchecked, because WriteLines has refused a null one before it
    // asks for a prefix.
    return WriteLines(m_pTarget, pBuffer, nCount, &m_bLineStart,
                      [this] { return m_pTarget->Write(m_strPrefix, m_strPrefix.GetLength(), nullptr); });
}

// ---------------------------------------------------------------------------
// XTimeStream

XTimeStream::XTimeStream(IXSequentialStream* pStream) : m_pTarget(HoldTarget(pStream)), m_strFormat("%7d | ")
{
}

XTimeStream::~XTimeStream()
{
    if (m_pTarget)
        m_pTarget->Release();
}

HRESULT XTimeStream::Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead)
{
    if (!m_pTarget)
        return E_POINTER;
    return m_pTarget->Read(pBuffer, nCount, pnRead);
}

HRESULT XTimeStream::Write(const void* pBuffer, uint32_t nCount, uint32_t*)
{
    // The clock is read for each line as it starts, so lines of one write can carry different
    // times, and a line built from several writes carries the time of the first.
    return WriteLines(m_pTarget, pBuffer, nCount, &m_bLineStart, [this] {
        XTempString<128> strStamp;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format is a run-time string that the compiler can't check against the argument,
        // hence the silenced warning; it must take exactly one int. With "%7d | " a time of 1234
        // gives three spaces, then "1234 | ".
        strStamp.Format(m_strFormat, static_cast<int>(QorGetMilliseconds()));
#pragma GCC diagnostic pop
        return m_pTarget->Write(strStamp, static_cast<uint32_t>(QorStrlen(strStamp)), nullptr);
    });
}

// ---------------------------------------------------------------------------
// XMultiStream

XMultiStream* XMultiStream::CreateInstance()
{
    // The casts check nothing at run time, so this relies on c_class making an object of exactly
    // this class.
    return static_cast<XMultiStream*>(static_cast<IXStream*>(c_class.CreateInstance()));
}

XMultiStream::~XMultiStream()
{
    RemoveAllStreams();
}

HRESULT XMultiStream::Read(void*, uint32_t, uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT XMultiStream::Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten)
{
    // Streams before a failing one have already taken the text; those after it get nothing. The
    // out count is whatever the streams leave in it, and an empty list leaves it untouched. A
    // member's Write must not add or remove streams, as the loop is walking the list.
    for (IXSequentialStream* pStream : m_Streams)
    {
        HRESULT hr = pStream->Write(pBuffer, nCount, pnWritten);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XMultiStream::Seek(uint32_t, uint32_t, uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT XMultiStream::SetSize(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT XMultiStream::Stat(XStreamStats*)
{
    return E_NOTIMPL;
}

HRESULT XMultiStream::AddStream(IXSequentialStream* pStream)
{
    // A fan-out listed in itself would make Write call itself without end.
    if (!pStream || IsSelf(pStream))
        return E_FAIL;
    // A stream added twice is referenced twice and gets each write twice, so it takes two removals
    // to let it go.
    pStream->AddRef();
    m_Streams.push_back(pStream);
    return S_OK;
}

HRESULT XMultiStream::RemoveStream(IXSequentialStream* pStream)
{
    if (!pStream || IsSelf(pStream))
        return E_FAIL;
    const uint32_t nIndex = QorPointerListFind(m_Streams, pStream);
    if (nIndex == m_Streams.size())
        return E_FAIL;
    // Taken off the list before the release, which may destroy the stream, so the list never holds
    // a dead pointer.
    QorPointerListErase(m_Streams, nIndex);
    pStream->Release();
    return S_OK;
}

HRESULT XMultiStream::RemoveAllStreams()
{
    // Emptied before the releases: a stream's teardown may look at the list.
    while (!m_Streams.empty())
    {
        // Streams leave in the reverse of the order they were added. The size is read anew on each
        // turn, so a teardown that changes the list does no harm to the loop.
        IXSequentialStream* pStream = m_Streams[m_Streams.size() - 1];
        m_Streams.pop_back();
        pStream->Release();
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// XNullStream

XNullStream* XNullStream::CreateInstance()
{
    return static_cast<XNullStream*>(static_cast<IXStream*>(c_class.CreateInstance()));
}

HRESULT XNullStream::Read(void*, uint32_t, uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT XNullStream::Write(const void*, uint32_t nCount, uint32_t* pnWritten)
{
    // Reports everything as written, so a caller that compares the counts sees a complete write.
    QorStoreCount(pnWritten, nCount);
    return S_OK;
}

HRESULT XNullStream::Seek(uint32_t, uint32_t, uint32_t* pnOldPosition)
{
    QorStoreCount(pnOldPosition, 0);
    return S_OK;
}

HRESULT XNullStream::SetSize(uint32_t)
{
    return S_OK;
}

HRESULT XNullStream::Stat(XStreamStats* pStats)
{
    if (!pStats)
        return E_POINTER;
    QorFillStreamStats(pStats, 0, "null");
    return S_OK;
}

// ---------------------------------------------------------------------------
// StaticNullStream

StaticNullStream* StaticNullStream::GetInstance()
{
    // A function-local static is built on the first call, so its use does not depend on the order
    // in which other globals are set up.
    static StaticNullStream s_Instance;
    return &s_Instance;
}

HRESULT StaticNullStream::Read(void*, uint32_t, uint32_t*)
{
    // Succeeds without storing a count, so a caller that looks at the count must set it to 0
    // beforehand.
    return S_OK;
}

HRESULT StaticNullStream::Write(const void*, uint32_t, uint32_t*)
{
    return S_OK;
}

HRESULT StaticNullStream::Seek(uint32_t, uint32_t, uint32_t*)
{
    return S_OK;
}

HRESULT StaticNullStream::SetSize(uint32_t)
{
    return S_OK;
}

HRESULT StaticNullStream::Stat(XStreamStats*)
{
    return S_OK;
}

// ---------------------------------------------------------------------------
// XDebugOutStream

HRESULT XDebugOutStream::Read(void*, uint32_t, uint32_t*)
{
    return E_NOTIMPL;
}

// One switch for the whole process, shared by all objects of this class.
bool XDebugOutStream::c_bCopyToStandardError = false;

HRESULT XDebugOutStream::Write(const void* pBuffer, uint32_t nCount, uint32_t*)
{
    // The result of fwrite is ignored and S_OK returned, so trouble with standard error does not
    // keep a fan-out from reaching its later streams.
    if (c_bCopyToStandardError && pBuffer && nCount)
        std::fwrite(pBuffer, 1, nCount, stderr);
    return S_OK;
}

void XDebugOutStream::SetCopyToStandardError(bool bCopy)
{
    c_bCopyToStandardError = bCopy;
}

HRESULT XDebugOutStream::Seek(uint32_t, uint32_t, uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT XDebugOutStream::SetSize(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT XDebugOutStream::Stat(XStreamStats*)
{
    return E_NOTIMPL;
}
