// The bounded readers: what remains counts from where reading began, nothing
// that does not fit is read, skipped or sized, and lines stay within their limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XMemStorage.h"

namespace
{
// A stream over "0123456789" positioned at nStart.
QorPtr<XMemoryStream> Digits(uint32_t nStart)
{
    QorPtr<XMemoryStream> pStream(XMemoryStream::CreateFromData("0123456789", 10));
    pStream->Seek(nStart, kSeekSet, nullptr);
    return pStream;
}
} // namespace

TEST(XBoundedStreamReader, CountsFromThePositionAndRefusesWhatDoesNotFit)
{
    QorPtr<XMemoryStream> pStream = Digits(3);
    XBoundedStreamReader reader;
    EXPECT_EQ(reader.Read(nullptr, 1), E_FAIL); // before Begin: nothing to read
    ASSERT_EQ(reader.Begin(pStream.Get()), S_OK);
    EXPECT_EQ(reader.Remaining(), 7u);

    char a[8] = {};
    EXPECT_EQ(reader.Read(a, 8), E_FAIL); // one past the end: nothing moves
    EXPECT_EQ(reader.Remaining(), 7u);
    ASSERT_EQ(reader.Read(a, 2), S_OK);
    EXPECT_EQ(std::string(a, 2), "34");
    EXPECT_EQ(reader.Skip(6), E_FAIL);
    ASSERT_EQ(reader.Skip(4), S_OK);
    EXPECT_EQ(reader.Remaining(), 1u);
    ASSERT_EQ(reader.Read(a, 1), S_OK);
    EXPECT_EQ(a[0], '9');
    EXPECT_EQ(reader.Read(a, 0), S_OK); // an empty read always fits
    EXPECT_EQ(reader.Read(a, 1), E_FAIL);

    reader.End();
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(reader.Begin(nullptr), E_POINTER);
}

TEST(XBoundedStreamReader, CountsReadFromTheInputAreCheckedBeforeUse)
{
    QorPtr<XMemoryStream> pStream = Digits(0);
    XBoundedStreamReader reader;
    ASSERT_EQ(reader.Begin(pStream.Get()), S_OK);
    struct Case
    {
        uint64_t nCount, nElementSize;
        bool bFits;
    };
    const Case aCases[] = {
        {10, 1, true},
        {11, 1, false},
        {5, 2, true},
        {2, 5, true},
        {3, 4, false},
        {0, 1000, true},
        {1000, 0, true},
        // A count whose product with the size wraps 64 bits must not pass.
        {0x8000000000000001ull, 2, false},
        {0xFFFFFFFFull, 0xFFFFFFFFull, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(reader.CanHold(c.nCount, c.nElementSize), c.bFits) << c.nCount << " x " << c.nElementSize;
    EXPECT_TRUE(reader.Has(10));
    EXPECT_FALSE(reader.Has(11));
}

TEST(XBoundedReaderTest, LinesEndAtFeedsCarriageReturnsOrTheEnd)
{
    const std::string text = "one\r\n\ntwo\nthree";
    XBoundedReader reader(text.data(), static_cast<uint32_t>(text.size()));
    std::vector<std::string> lines;
    const char* p = nullptr;
    uint32_t n = 0;
    while (reader.Line(&p, &n, 16))
        lines.emplace_back(p, n);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two", "three"}));
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0u);

    // A line longer than allowed fails the reader and every later read.
    const std::string wide = "short\n" + std::string(17, 'x') + "\nafter\n";
    XBoundedReader bounded(wide.data(), static_cast<uint32_t>(wide.size()));
    ASSERT_TRUE(bounded.Line(&p, &n, 16));
    EXPECT_FALSE(bounded.Line(&p, &n, 16));
    EXPECT_FALSE(bounded.Ok());
    EXPECT_FALSE(bounded.Line(&p, &n, 16));
    EXPECT_EQ(bounded.U8(), 0u);
}

namespace
{
// A stream over a string that is not in memory as far as the reader can
// tell: it gives at most 7 bytes a read, and fails every read once
// nFailAfter bytes have been read.
class TrickleStream : public QorObject<IXStream, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(TrickleStream)
    QOR_BEGIN_INTERFACE_MAP(TrickleStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    explicit TrickleStream(std::string data) : m_Data(std::move(data)) {}
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override
    {
        uint32_t n = std::min<uint32_t>({nCount, 7, static_cast<uint32_t>(m_Data.size()) - m_nPosition});
        if (m_nRead + n > m_nFailAfter)
        {
            QorStoreCount(pnRead, 0);
            return E_FAIL;
        }
        std::memcpy(pBuffer, m_Data.data() + m_nPosition, n);
        m_nPosition += n;
        m_nRead += n;
        QorStoreCount(pnRead, n);
        return S_OK;
    }
    HRESULT Write(const void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOld) override
    {
        QorStoreCount(pnOld, m_nPosition);
        uint32_t nTo = nOrigin == kSeekSet ? nOffset : m_nPosition + nOffset;
        if (nOrigin > kSeekCurrent || nTo > m_Data.size())
            return XE_STREAM_BAD_SEEK;
        m_nPosition = nTo;
        return S_OK;
    }
    HRESULT SetSize(uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats* pStats) override
    {
        QorFillStreamStats(pStats, static_cast<uint32_t>(m_Data.size()), nullptr);
        return S_OK;
    }
    uint32_t Position() const { return m_nPosition; }
    void FailAfter(uint32_t n) { m_nFailAfter = n; }

private:
    std::string m_Data;
    uint32_t m_nPosition = 0;
    uint32_t m_nRead = 0;
    uint32_t m_nFailAfter = UINT32_MAX;
};

// Bytes that differ from their neighbours and from one block to the next.
std::string BlockBytes(size_t n)
{
    std::string s;
    s.reserve(n);
    while (s.size() < n)
        s.push_back(static_cast<char>(s.size() * 131 + s.size() / 256));
    return s;
}
} // namespace

// Values come from a window (a memory stream's own bytes, or blocks read
// ahead from any other stream): the same bytes and bounds either way, across
// block edges, and the stream ends up where reading stopped.
TEST(XBoundedStreamReader, WindowedReadsMatchTheStreamAcrossBlocks)
{
    const uint32_t kBlock = XBoundedStreamReader::kReadAheadSize;
    const std::string data = BlockBytes(4 * kBlock);
    // Reads (>0) and skips (<0), from offset 5: small values that cross
    // block edges, one read larger than a block, a skip past a block.
    const int64_t aSteps[] = {1, 4, 8, 2, kBlock - 30, 64, -3, 16, 1, kBlock + 7, -(int64_t(kBlock) + 11), 3, 9};
    QorPtr<XMemoryStream> pMemory(XMemoryStream::CreateFromData(data.data(), static_cast<uint32_t>(data.size())));
    TrickleStream trickle(data);
    for (IXStream* pStream : {static_cast<IXStream*>(pMemory.Get()), static_cast<IXStream*>(&trickle)})
    {
        SCOPED_TRACE(pStream == pMemory.Get() ? "memory stream" : "other stream");
        pStream->Seek(5, kSeekSet, nullptr);
        XBoundedStreamReader reader;
        ASSERT_EQ(reader.Begin(pStream), S_OK);
        uint64_t nAt = 5;
        std::vector<char> got;
        for (int64_t nStep : aSteps)
        {
            const uint64_t n = static_cast<uint64_t>(nStep < 0 ? -nStep : nStep);
            if (nStep < 0)
            {
                ASSERT_EQ(reader.Skip(n), S_OK) << nStep;
            }
            else
            {
                got.assign(n, 0);
                ASSERT_EQ(reader.Read(got.data(), n), S_OK) << nStep;
                ASSERT_EQ(std::string(got.data(), n), data.substr(nAt, n)) << "at " << nAt;
            }
            nAt += n;
            ASSERT_EQ(reader.Remaining(), data.size() - nAt);
        }
        uint8_t b = 0;
        ASSERT_EQ(reader.ReadByte(&b), S_OK);
        EXPECT_EQ(b, static_cast<uint8_t>(data[nAt]));
        ++nAt;
        // One past the end: refused, nothing moves.
        got.assign(reader.Remaining() + 1, 0);
        EXPECT_EQ(reader.Read(got.data(), got.size()), E_FAIL);
        EXPECT_EQ(reader.Skip(got.size()), E_FAIL);
        EXPECT_EQ(reader.Remaining(), data.size() - nAt);
        reader.End();
        uint32_t nPosition = 0;
        pStream->Seek(0, kSeekCurrent, &nPosition);
        EXPECT_EQ(nPosition, nAt);
    }
}

// A stream that fails part way ends the reading: nothing more is served.
TEST(XBoundedStreamReader, AFailingStreamEndsTheReading)
{
    TrickleStream trickle(BlockBytes(100));
    trickle.FailAfter(20);
    XBoundedStreamReader reader;
    ASSERT_EQ(reader.Begin(&trickle), S_OK);
    char a[40];
    EXPECT_EQ(reader.Read(a, 40), E_FAIL);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(reader.Read(a, 1), E_FAIL);
    reader.End();
    EXPECT_EQ(trickle.Position(), 0u); // back where reading stood
}
