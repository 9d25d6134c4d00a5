// The streams the log channels are built from:
//  - XPrefixStream (and its log forms XLogStream, XEventLogStream): writes a
//    prefix at the start of every line, then the text, to its target; its
//    text-stream part writes through itself, so typed output is prefixed too;
//  - XTimeStream: the same with the elapsed milliseconds as the prefix;
//  - XMultiStream: copies every write to each of its streams in order;
//  - XNullStream, StaticNullStream: discard what they are given;
//  - XDebugOutStream: the debugger output, which passes nothing on.
//
// The prefix, log and time streams count references but are not destroyed
// at count 0: their owner deletes them. Used from the main thread.
#pragma once

#include <cstdint>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"
#include "xtl/vector.h"

inline constexpr GUID CLSID_XMultiStream = {0x2109D20E, 0x991B, 0x435E, {0x9D, 0xC4, 0x11, 0x5E, 0xAA, 0xCE, 0x52, 0x90}};
inline constexpr GUID CLSID_XNullStream = {0xBEF7CE06, 0x0A5A, 0x4D76, {0x94, 0x34, 0xA8, 0x9D, 0xF5, 0xE9, 0x72, 0xFE}};

class XPrefixStream : public QorObject<IXSequentialStream, QOR::OnHeapNoDestroy>, public XTextStream
{
    QOR_DECLARE_OBJECT(XPrefixStream)
    QOR_BEGIN_INTERFACE_MAP(XPrefixStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    // A null target is reported; the stream is built but must not be
    // written to.
    explicit XPrefixStream(IXSequentialStream* pStream);
    ~XPrefixStream() override;

    // Forwarded unchanged to the target.
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // The prefix at the start of every line, then the text. Never sets the
    // out count. A failing target write stops at once with its code.
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;

    void SetPrefix(const XString& strPrefix) { m_strPrefix = strPrefix; }
    const XString& GetPrefix() const { return m_strPrefix; }
    IXSequentialStream* GetStream() const { return m_pTarget; }

    // Typed output goes through the prefix logic.
    using XTextStream::operator<<;

private:
    IXSequentialStream* m_pTarget;
    XString m_strPrefix;
    bool m_bLineStart = true;
};

class XLogStream : public XPrefixStream
{
public:
    using XPrefixStream::XPrefixStream;
};

// The stream of every log channel and every unit log context.
class XEventLogStream : public XLogStream
{
public:
    using XLogStream::XLogStream;
};

class XTimeStream : public QorObject<IXSequentialStream, QOR::OnHeapNoDestroy>
{
    QOR_DECLARE_OBJECT(XTimeStream)
    QOR_BEGIN_INTERFACE_MAP(XTimeStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    explicit XTimeStream(IXSequentialStream* pStream);
    ~XTimeStream() override;

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Each line starts with the time format filled with the milliseconds.
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;

    // A printf format with one int argument ("%7d | " at construction).
    void SetFormat(const XString& strFormat) { m_strFormat = strFormat; }

private:
    IXSequentialStream* m_pTarget;
    XString m_strFormat;
    bool m_bLineStart = true;
};

class XMultiStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XMultiStream)
    QOR_BEGIN_INTERFACE_MAP(XMultiStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    // A new fan-out made through its run-time class, with no reference.
    static XMultiStream* CreateInstance();
    ~XMultiStream() override;

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Every stream in order gets the same arguments; the first failure is
    // returned at once.
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;

    // E_FAIL for null or the fan-out itself; a stream may be added twice.
    // Only Write is ever called on the listed streams, so any sequential
    // stream (a time stream, a prefix stream) may be a member.
    HRESULT AddStream(IXSequentialStream* pStream);
    // Removes the first occurrence; E_FAIL for null, itself or a stranger.
    HRESULT RemoveStream(IXSequentialStream* pStream);
    HRESULT RemoveAllStreams();
    uint32_t GetStreamCount() const { return m_Streams.size(); }
    IXSequentialStream* GetStreamAt(uint32_t nIndex) const
    {
        return nIndex < m_Streams.size() ? m_Streams[nIndex] : nullptr;
    }

private:
    bool IsSelf(const IXSequentialStream* pStream) const
    {
        return pStream == static_cast<const IXSequentialStream*>(static_cast<const IXStream*>(this));
    }

    xtl::vector<IXSequentialStream*> m_Streams;
};

class XNullStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XNullStream)
    QOR_BEGIN_INTERFACE_MAP(XNullStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    static XNullStream* CreateInstance();

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
};

// The process has one, made on first use (GetInstance) and kept to the end.
// A kind of null stream (a checked cast to XNullStream finds it), but it
// counts no references and leaves every out argument untouched.
class StaticNullStream : public XNullStream
{
public:
    typedef QOR::OnStackNoRefCnt QorPolicy;

    QOR_DECLARE_CLASS(StaticNullStream)
    QOR_BEGIN_INTERFACE_MAP(StaticNullStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    static StaticNullStream* GetInstance();

    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;
};

class XDebugOutStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(XDebugOutStream)
    QOR_BEGIN_INTERFACE_MAP(XDebugOutStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override;
    // Accepts the text and passes it nowhere, unless copying to standard
    // error is on; the out count is untouched.
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override;
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOldPosition) override;
    HRESULT SetSize(uint32_t nSize) override;
    HRESULT Stat(XStreamStats* pStats) override;

    // No debugger listens here: a program that wants the text the log
    // levels route to the debugger output (the levels its "/LOG:" option
    // picks) has it copied to standard error. Off by default.
    static void SetCopyToStandardError(bool bCopy);

private:
    static bool c_bCopyToStandardError;
};
