#include "xbase/XBufferedStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"

namespace
{
// A memory stream that counts the calls reaching it and can be told to fail.
class CountingStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(CountingStream)
    QOR_BEGIN_INTERFACE_MAP(CountingStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    explicit CountingStream(const std::string& data) : m_pInner(XMemoryStream::CreateFromData(data.data(), static_cast<uint32_t>(data.size()))) {}

    HRESULT Read(void* p, uint32_t n, uint32_t* pn) override
    {
        ++m_nReads;
        if (m_hrRead != S_OK)
        {
            if (pn)
                *pn = 0;
            return m_hrRead;
        }
        return m_pInner->Read(p, n, pn);
    }
    HRESULT Write(const void* p, uint32_t n, uint32_t* pn) override { return m_pInner->Write(p, n, pn); }
    HRESULT Seek(uint32_t n, uint32_t o, uint32_t* pOld) override
    {
        if (!(n == 0 && o == kSeekCurrent))
            ++m_nMoves;
        if (m_bFailSeeks && !(n == 0 && o == kSeekCurrent))
            return XE_STREAM_BAD_SEEK;
        return m_pInner->Seek(n, o, pOld);
    }
    HRESULT SetSize(uint32_t n) override { return m_pInner->SetSize(n); }
    HRESULT Stat(XStreamStats* p) override { return m_pInner->Stat(p); }

    QorPtr<XMemoryStream> m_pInner;
    int m_nReads = 0;
    int m_nMoves = 0;
    HRESULT m_hrRead = S_OK;
    bool m_bFailSeeks = false;
};

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 2654435761u) >> 13);
    return s;
}

QorPtr<XBufferedStream> Buffered(IXStream* pInner, uint32_t nWindow = XBufferedStream::kDefaultBufferSize)
{
    QorPtr<XBufferedStream> b(static_cast<XBufferedStream*>(static_cast<IXStream*>(XBufferedStream::c_class.CreateInstance())));
    b->SetBufferSize(nWindow);
    b->SetStream(pInner);
    return b;
}

std::string ReadAt(IXStream* p, uint32_t pos, uint32_t n, HRESULT* phr = nullptr)
{
    std::string out(n, '\0');
    uint32_t got = 0;
    p->Seek(pos, kSeekSet, nullptr);
    HRESULT hr = p->Read(out.data(), n, &got);
    if (phr)
        *phr = hr;
    out.resize(got);
    return out;
}
} // namespace

TEST(XBufferedStream, ReadAcrossAWindowBoundary)
{
    std::string data = Pattern(200000);
    QorPtr<CountingStream> inner(new CountingStream(data));
    QorPtr<XBufferedStream> b = Buffered(inner.Get());
    EXPECT_EQ(ReadAt(b.Get(), 65530, 10), data.substr(65530, 10));
    EXPECT_EQ(inner->m_nReads, 2); // window 0, then window 65536

    // Back inside the current window: no inner read, no inner seek.
    int moves = inner->m_nMoves;
    EXPECT_EQ(ReadAt(b.Get(), 65540, 100), data.substr(65540, 100));
    EXPECT_EQ(inner->m_nReads, 2);
    EXPECT_EQ(inner->m_nMoves, moves);

    // Sequential reading costs one inner read per window.
    inner->m_nReads = 0;
    b->Seek(0, kSeekSet, nullptr);
    std::string all;
    char chunk[1000];
    uint32_t got = 0;
    do
    {
        ASSERT_EQ(b->Read(chunk, sizeof(chunk), &got), S_OK);
        all.append(chunk, got);
    } while (got);
    EXPECT_EQ(all, data);
    EXPECT_EQ(inner->m_nReads, 4); // windows 0, 64K, 128K, 192K
}

TEST(XBufferedStream, RandomReadsMatchDirectReads)
{
    std::string data = Pattern(300001);
    std::mt19937 rng(2024);
    for (uint32_t window : {65536u, 4096u, 1000u, 1u})
    {
        SCOPED_TRACE(window);
        QorPtr<CountingStream> inner(new CountingStream(data));
        QorPtr<XBufferedStream> b = Buffered(inner.Get(), window);
        for (int i = 0; i < 400; ++i)
        {
            uint32_t pos = rng() % (data.size() + 100);
            uint32_t len = (i % 5 == 0) ? rng() % 200000 : rng() % 300;
            std::string expect = pos < data.size() ? data.substr(pos, len) : std::string();
            HRESULT hr;
            ASSERT_EQ(ReadAt(b.Get(), pos, len, &hr), expect) << pos << "+" << len;
            ASSERT_EQ(hr, S_OK);
        }
    }
}

TEST(XBufferedStream, ShortInnerStreamAndErrors)
{
    QorPtr<CountingStream> inner(new CountingStream(Pattern(100)));
    QorPtr<XBufferedStream> b = Buffered(inner.Get());
    char buf[200];
    uint32_t n = 0;
    EXPECT_EQ(b->Read(buf, 200, &n), S_OK);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(b->Read(buf, 200, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(b->Read(buf, 0, nullptr), S_OK);

    // An inner failure comes back; the inner stream's end does not.
    QorPtr<CountingStream> failing(new CountingStream(Pattern(100)));
    failing->m_hrRead = E_FAIL;
    QorPtr<XBufferedStream> bf = Buffered(failing.Get());
    EXPECT_EQ(bf->Read(buf, 10, &n), E_FAIL);
    EXPECT_EQ(n, 0u);
    failing->m_hrRead = XE_STREAM_END;
    QorPtr<XBufferedStream> be = Buffered(failing.Get());
    EXPECT_EQ(be->Read(buf, 10, &n), S_OK);
    EXPECT_EQ(n, 0u);
}

TEST(XBufferedStream, SeekMovesOnlyTheBufferedPosition)
{
    QorPtr<CountingStream> inner(new CountingStream(Pattern(1000)));
    QorPtr<XBufferedStream> b = Buffered(inner.Get());
    uint32_t nOld = 0;
    EXPECT_EQ(b->Seek(0xFFFFFFF6, kSeekEnd, &nOld), S_OK); // ten before the end
    EXPECT_EQ(b->Seek(0, kSeekCurrent, &nOld), S_OK);
    EXPECT_EQ(nOld, 990u);
    EXPECT_EQ(b->Seek(5000, kSeekSet, nullptr), S_OK); // unbounded
    EXPECT_EQ(inner->m_nMoves, 0);
    {
        AssertCatcher catcher;
        EXPECT_EQ(b->Seek(1, 3, &nOld), E_INVALIDARG);
        EXPECT_TRUE(catcher.Saw("Internal error"));
        EXPECT_EQ(nOld, 5000u);
    }
    b->Seek(0, kSeekCurrent, &nOld);
    EXPECT_EQ(nOld, 5000u);
    char c;
    uint32_t n = 1;
    EXPECT_EQ(b->Read(&c, 1, &n), S_OK);
    EXPECT_EQ(n, 0u);
}

TEST(XBufferedStream, WriteGoesToTheBufferedPositionOrIsRefused)
{
    std::string data = Pattern(100000);
    QorPtr<CountingStream> inner(new CountingStream(data));
    QorPtr<XBufferedStream> b = Buffered(inner.Get());
    ReadAt(b.Get(), 10, 5); // the inner stream now sits at the window's end
    uint32_t n = 0;
    EXPECT_EQ(b->Write("WXYZ", 4, &n), S_OK);
    EXPECT_EQ(n, 4u);
    uint32_t pos = 0;
    b->Seek(0, kSeekCurrent, &pos);
    EXPECT_EQ(pos, 19u);
    std::string expect = data;
    expect.replace(15, 4, "WXYZ");
    EXPECT_EQ(ReadAt(b.Get(), 0, 100000), expect); // the window was refreshed

    inner->m_bFailSeeks = true;
    b->Seek(3, kSeekSet, nullptr);
    EXPECT_EQ(b->Write("??", 2, &n), XE_STREAM_BAD_SEEK);
    EXPECT_EQ(n, 0u);
    inner->m_bFailSeeks = false;
    EXPECT_EQ(ReadAt(b.Get(), 0, 100000), expect);
}

TEST(XBufferedStream, WindowSizeIsFixedOnceAllocated)
{
    QorPtr<CountingStream> inner(new CountingStream(Pattern(10)));
    QorPtr<XBufferedStream> b = Buffered(inner.Get(), 4);
    ReadAt(b.Get(), 0, 1);
    AssertCatcher catcher;
    b->SetBufferSize(8);
    EXPECT_TRUE(catcher.Saw("m_pBuffer == 0"));
    b->SetStream(inner.Get());
    EXPECT_TRUE(catcher.Saw("m_pOutput == 0"));
    EXPECT_EQ(ReadAt(b.Get(), 0, 10), Pattern(10));
}

namespace
{
// A storage that hands out memory streams, to give an XFile a stream that
// cannot flush.
class MemoryStorage : public QorObject<IXStorage, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(MemoryStorage)
    QOR_BEGIN_INTERFACE_MAP(MemoryStorage)
        QOR_INTERFACE_ENTRY(IXStorage)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT CreateStream(const char*, uint32_t, IXStream** pp) override
    {
        XMemoryStream* p = XMemoryStream::CreateFromData("memory", 6);
        p->AddRef();
        *pp = p;
        return S_OK;
    }
    HRESULT OpenStream(const char* psz, uint32_t n, IXStream** pp) override { return CreateStream(psz, n, pp); }
    HRESULT CreateStorage(const char*, uint32_t, IXStorage**) override { return E_NOTIMPL; }
    HRESULT OpenStorage(const char*, uint32_t, IXStorage**) override { return E_NOTIMPL; }
    HRESULT EnumElements(IXStorageEnum**) override { return E_NOTIMPL; }
    HRESULT Reserved9(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnableLookAhead(bool) override { return E_NOTIMPL; }
    HRESULT SetLookAheadFile(const char*) override { return E_NOTIMPL; }
    bool Reserved12() override { return false; }
    HRESULT AddRoot(const char*, const char*, IXStorage*) override { return E_NOTIMPL; }
    HRESULT RemoveRoot(const char*) override { return E_NOTIMPL; }
    HRESULT ResolvePath(const char*, XString*, IXStorage**) override { return E_NOTIMPL; }
    HRESULT SetFileEventHandler(IXFileEventHandler*) override { return E_NOTIMPL; }
};
} // namespace

TEST(XFile, PassesCallsToTheOpenedStream)
{
    TempDir dir;
    std::string path = dir.Write("f.txt", "0123456789");
    QorPtr<XFile> f(new XFile);
    char buf[4];
    uint32_t n = 7;
    EXPECT_EQ(f->Read(buf, 4, &n), E_FAIL); // nothing open yet
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(f->Flush(), E_NOTIMPL);
    EXPECT_EQ(f->Close(), E_FAIL);

    EXPECT_EQ(f->Open(dir.File("missing").c_str(), kStreamOpenRead), XE_STREAM_OPEN_FAILED);
    ASSERT_EQ(f->Open(path.c_str(), kStreamOpenAppend), S_OK);
    EXPECT_EQ(f->Write("AB", 2, nullptr), S_OK);
    EXPECT_EQ(f->Flush(), S_OK);
    EXPECT_EQ(dir.Read("f.txt"), "0123456789AB");
    XStreamStats st = {};
    EXPECT_EQ(f->Stat(&st), S_OK);
    EXPECT_EQ(st.nSize, 12u);
    EXPECT_EQ(f->Close(), S_OK);

    QorPtr<MemoryStorage> mem(new MemoryStorage);
    QorSetDefaultStorage(mem.Get());
    ASSERT_EQ(f->Open("anything", kStreamOpenRead), S_OK);
    EXPECT_EQ(f->Flush(), E_NOTIMPL);
    EXPECT_EQ(f->Read(buf, 4, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "memo");
    QorResetDefaultStorage();
}
