/*
 * Pins down the memory-backed streams and the ring buffer: growth, seek rules, short reads and the
 * codes returned at the limits. The small helpers ask a stream for its position, capacity and size
 * through its public calls, so the tests compare state before and after an operation without
 * reaching inside. Objects are held by QorPtr, which keeps them alive for the test. The ring
 * buffer is checked once with hand-traced numbers and once against a std::deque that gets the same
 * traffic.
 */
#include "xbase/XMemStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// A seek by zero from the current position moves nothing and hands back the old position. The
// start value 0xDEAD would show up in a comparison if Seek left its out argument alone.
uint32_t Position(IXStream* p)
{
    uint32_t n = 0xDEAD;
    p->Seek(0, kSeekCurrent, &n);
    return n;
}

// This is the room allocated, while Size below gives the bytes in use; the two differ for a
// growing stream. The zeroed struct makes a call that fills nothing answer 0.
uint32_t Capacity(IXMemoryMappedStream* p)
{
    XStreamBuffer b = {};
    p->GetBuffer(&b);
    return b.nCapacity;
}

uint32_t Size(IXStream* p)
{
    XStreamStats s = {};
    p->Stat(&s);
    return s.nSize;
}
} // namespace

TEST(XMemoryStream, GrowsInSixteenKilobyteSteps)
{
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
    EXPECT_EQ(Capacity(s.Get()), 0u);
    uint32_t n = 0;
    EXPECT_EQ(s->Write("x", 1, &n), S_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(Capacity(s.Get()), 16384u);
    EXPECT_EQ(s->SetSize(16383), S_OK);
    EXPECT_EQ(Capacity(s.Get()), 16384u);
    // Capacity stays above the size, so an exact multiple of the step takes one more: 16383 bytes
    // fit in 16384, but 16384 bytes need 32768.
    EXPECT_EQ(s->SetSize(16384), S_OK);
    EXPECT_EQ(Capacity(s.Get()), 32768u);
    EXPECT_EQ(Size(s.Get()), 16384u);
    // SetSize leaves the position alone: it is still where the one-byte write ended.
    EXPECT_EQ(Position(s.Get()), 1u);
}

TEST(XMemoryStream, HugeSizesAreRefusedNotWrapped)
{
    QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("abc", 3));
    // Each of these sizes lies in the last 16 KiB below 4 GB. Rounded up to the next step they
    // reach 2^32, which is 0 in 32 bits, and would pass as a tiny allocation.
    for (uint32_t huge : {0xFFFFFFFFu, 0xFFFFC000u, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(huge);
        EXPECT_EQ(s->SetSize(huge), E_OUTOFMEMORY);
        EXPECT_EQ(Size(s.Get()), 3u);
        EXPECT_EQ(Capacity(s.Get()), 16384u);
    }
    // A write whose end would pass 4 GB fails without touching the data.
    ASSERT_EQ(s->Seek(3, kSeekSet, nullptr), S_OK);
    uint32_t n = 77;
    char dummy = 0;
    // 3 + 0xFFFFFFFE is 1 in 32 bits, which looks like an end inside the buffer. The source is a
    // single byte, so the refusal has to come before any copying.
    EXPECT_TRUE(XFAILED(s->Write(&dummy, 0xFFFFFFFEu, &n)));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(Size(s.Get()), 3u);
}

TEST(XMemoryStream, SeekContract)
{
    QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("0123456789", 10));
    // Offsets are unsigned, and a move back is written as its 32-bit wrap: from 5, 0xFFFFFFFC
    // gives 1. From 5, 0xFFFFFFF0 gives 0xFFFFFFF5, far past the 10 bytes, and is refused. The end
    // itself, 10, is a valid position; 11 is not.
    struct Case
    {
        uint32_t nStart, nOffset, nOrigin;
        HRESULT hr;
        uint32_t nAfter;
    } cases[] = {
        {0, 10, kSeekSet, S_OK, 10},
        {0, 11, kSeekSet, XE_STREAM_BAD_SEEK, 0},
        {5, 0xFFFFFFFC, kSeekCurrent, S_OK, 1}, // four back
        {5, 0xFFFFFFF0, kSeekCurrent, XE_STREAM_BAD_SEEK, 5},
        {2, 0, kSeekEnd, S_OK, 10},
        {2, 0xFFFFFFFD, kSeekEnd, S_OK, 7},
        {2, 1, kSeekEnd, XE_STREAM_BAD_SEEK, 2},
        {4, 0, 3, XE_STREAM_BAD_ORIGIN, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nStart << " " << c.nOffset << " " << c.nOrigin);
        ASSERT_EQ(s->Seek(c.nStart, kSeekSet, nullptr), S_OK);
        uint32_t nOld = 0xDEAD;
        EXPECT_EQ(s->Seek(c.nOffset, c.nOrigin, &nOld), c.hr);
        // The old position is handed back on failure too, and a refused seek leaves the stream
        // where it was.
        EXPECT_EQ(nOld, c.nStart);
        EXPECT_EQ(Position(s.Get()), c.nAfter);
    }
    // At the end a read succeeds with nothing.
    s->Seek(0, kSeekEnd, nullptr);
    char buf[4];
    uint32_t n = 99;
    EXPECT_EQ(s->Read(buf, 4, &n), S_OK);
    EXPECT_EQ(n, 0u);
}

TEST(XMemoryStream, CutKeepsCapacityAndPosition)
{
    QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("0123456789", 10));
    s->Seek(8, kSeekSet, nullptr);
    EXPECT_EQ(s->SetSize(4), S_OK);
    EXPECT_EQ(Size(s.Get()), 4u);
    EXPECT_EQ(Capacity(s.Get()), 16384u);
    EXPECT_EQ(Position(s.Get()), 8u);
    char buf[4];
    uint32_t n = 99;
    // The position, 8, is now past the end, 4. Size minus position would wrap to a huge count
    // here, so the read has to give zero bytes instead.
    EXPECT_EQ(s->Read(buf, 4, &n), S_OK);
    EXPECT_EQ(n, 0u);
    // Writing there extends the data; the gap is zeros, not stale bytes.
    EXPECT_EQ(s->Write("Z", 1, nullptr), S_OK);
    XStreamBuffer b = {};
    s->GetBuffer(&b);
    EXPECT_EQ(Size(s.Get()), 9u);
    // The write at 8 makes the size 9. Bytes 4 to 7 still held "4567" from before the cut and must
    // be cleared.
    EXPECT_EQ(std::memcmp(b.pBuffer, "0123\0\0\0\0Z", 9), 0);
}

TEST(XMemoryStream, WholeReadThroughTheBuffer)
{
    // The engine's way to read a whole stream: size, SetSize, fill the buffer.
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance(true));
    ASSERT_EQ(s->SetSize(5), S_OK);
    XStreamBuffer b = {};
    ASSERT_EQ(s->GetBuffer(&b), S_OK);
    ASSERT_NE(b.pBuffer, nullptr);
    // Filling the buffer directly does not move the position, so the read that follows starts at
    // byte 0.
    std::memcpy(b.pBuffer, "hello", 5);
    char out[8] = {};
    // Eight bytes are asked for and five exist: a short read still succeeds. The zeroed array
    // supplies the terminator for the comparison.
    EXPECT_EQ(s->Read(out, 8, nullptr), S_OK);
    EXPECT_STREQ(out, "hello");

    // Allocate-once: a second growth is reported and keeps the data.
    AssertCatcher catcher;
    // 40000 bytes do not fit in the first allocation of 16384. The growth is reported but still
    // carried out.
    EXPECT_EQ(s->SetSize(40000), S_OK);
    EXPECT_TRUE(catcher.Saw("m_pBuffer == 0"));
    s->GetBuffer(&b);
    EXPECT_EQ(std::memcmp(b.pBuffer, "hello", 5), 0);

    // Null data gives the buffer up, unlike a cut with SetSize, which keeps the capacity.
    EXPECT_EQ(s->SetData(nullptr, 0), S_OK);
    EXPECT_EQ(Size(s.Get()), 0u);
    EXPECT_EQ(Capacity(s.Get()), 0u);
}

TEST(XStaticStream, FixedBufferNeverGrows)
{
    char buf[20];
    std::memset(buf, '#', sizeof(buf));
    // The stream gets bytes 2 to 17 of the array. The '#' bytes on both sides show any write
    // outside that range.
    QorPtr<XStaticStream> s(XStaticStream::CreateInstance(buf + 2, 16));
    EXPECT_EQ(s->Seek(0, kSeekEnd, nullptr), S_OK);
    EXPECT_EQ(Position(s.Get()), 16u);
    // XMemoryStream adds the offset to the end; this stream subtracts it, so 16 - 4 gives 12.
    // Callers cannot swap one stream for the other without changing such seeks.
    EXPECT_EQ(s->Seek(4, kSeekEnd, nullptr), S_OK); // counts back from the end
    EXPECT_EQ(Position(s.Get()), 12u);
    EXPECT_EQ(s->Seek(17, kSeekEnd, nullptr), XE_STREAM_BAD_SEEK);

    AssertCatcher catcher;
    uint32_t n = 0;
    // From position 12 four bytes are left. They are written and counted before the call fails, so
    // a failed write can still have changed the data.
    EXPECT_EQ(s->Write("abcdefgh", 8, &n), E_FAIL);
    EXPECT_EQ(n, 4u);
    EXPECT_TRUE(catcher.Saw("Cannot resize static streams"));
    EXPECT_EQ(std::memcmp(buf + 14, "abcd", 4), 0);
    EXPECT_EQ(buf[18], '#'); // nothing past the caller's bytes
    EXPECT_EQ(buf[1], '#');

    catcher.Clear();
    // The call answers S_OK although the size stays 16; only the report tells that it had no
    // effect.
    EXPECT_EQ(s->SetSize(100), S_OK);
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(Size(s.Get()), 16u);

    s->Seek(12, kSeekSet, nullptr);
    char out[8] = {};
    EXPECT_EQ(s->Read(out, 8, &n), S_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(out, "abcd");
}

TEST(XFakeStream, CountsWithoutStoring)
{
    QorPtr<XFakeStream> s(new XFakeStream);
    char ten[10] = {};
    uint32_t n = 0;
    EXPECT_EQ(s->Write(ten, 10, &n), S_OK);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(s->Seek(4, kSeekSet, nullptr), S_OK);
    // Writing bytes 4 and 5 ends at 6, below the largest end so far, so the size stays 10.
    EXPECT_EQ(s->Write(ten, 2, nullptr), S_OK);
    XStreamStats st = {};
    EXPECT_EQ(s->Stat(&st), S_OK);
    EXPECT_EQ(st.nSize, 10u);
    EXPECT_STREQ(st.pszName, "fake");
    EXPECT_EQ(st.nType, 2u);
    EXPECT_EQ(Position(s.Get()), 6u);
    n = 5;
    EXPECT_EQ(s->Read(ten, 1, &n), E_NOTIMPL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(0, 7, nullptr), XE_STREAM_BAD_ORIGIN);
    // Seeks are unbounded: measuring may skip ahead.
    EXPECT_EQ(s->Seek(100, kSeekEnd, nullptr), S_OK);
    // The offset is added to the size: 10 + 100.
    EXPECT_EQ(Position(s.Get()), 110u);
}

TEST(XCircularBuffer, FillsWrapsAndRefuses)
{
    QorPtr<XCircularBuffer> r(new XCircularBuffer);
    // The array has one slot more than the capacity. One slot stays free, so a full ring can be
    // told from an empty one when both are described by a read and a write point.
    EXPECT_EQ(r->GetBufferSize(), 8193u);
    EXPECT_EQ(r->GetFree(), 8192u);

    std::vector<uint8_t> data(8192);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    uint32_t n = 0;
    EXPECT_EQ(r->Write(data.data(), 8192, &n), S_OK);
    EXPECT_EQ(n, 8192u);
    EXPECT_EQ(r->Write(data.data(), 1, &n), E_OUTOFMEMORY);
    EXPECT_EQ(n, 0u);

    uint8_t out[100];
    EXPECT_EQ(r->Read(out, 100, &n, true), S_OK);
    EXPECT_EQ(std::memcmp(out, data.data(), 100), 0);
    uint8_t more[100];
    for (int i = 0; i < 100; ++i)
        more[i] = static_cast<uint8_t>(200 + i);
    // The write point stands on the last slot, index 8192. One byte goes there and the other 99
    // wrap round to the start.
    EXPECT_EQ(r->Write(more, 100, &n), S_OK);
    EXPECT_EQ(r->GetFree(), 0u);

    void* p1;
    void* p2;
    uint32_t n1, n2;
    EXPECT_EQ(r->GetReadRegions(&p1, &n1, &p2, &n2), S_OK);
    EXPECT_EQ(n1 + n2, 8192u);
    // The read point is at 100 after the first read: 8193 - 100 gives 8093.
    EXPECT_EQ(n1, 8093u); // from the read point to the end of the array
    EXPECT_EQ(static_cast<uint8_t*>(p1)[n1 - 1], more[0]); // the array's last byte
    EXPECT_EQ(n2, 99u);
    EXPECT_EQ(std::memcmp(p2, more + 1, 99), 0);

    // Of the 8192 bytes held, 101 remain: the last one of data and the 100 of more.
    EXPECT_EQ(r->Skip(8091, &n), S_OK);
    EXPECT_EQ(r->Read(out, 100, &n, false), S_OK); // 101 held
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(out[0], data[8191]);
    EXPECT_EQ(std::memcmp(out + 1, more, 99), 0);
    // The read before did not consume, so all 101 bytes are still there. A skip of more than that
    // empties the ring and answers S_FALSE.
    EXPECT_EQ(r->Skip(1000, &n), S_FALSE);
    EXPECT_EQ(n, 101u);
    EXPECT_EQ(r->GetUsed(), 0u);
    EXPECT_EQ(r->GetReadRegions(&p1, &n1, &p2, &n2), S_OK);
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(n1 + n2, 0u);

    uint32_t nOld = 0;
    EXPECT_EQ(r->SetCapacity(16, &nOld), S_OK);
    // The old capacity is given without the spare slot, and the new array again has one extra: 17
    // for 16.
    EXPECT_EQ(nOld, 8192u);
    EXPECT_EQ(r->GetBufferSize(), 17u);
}

TEST(XCircularBuffer, MatchesAQueueUnderRandomTraffic)
{
    QorPtr<XCircularBuffer> r(new XCircularBuffer);
    // Requests run up to 49 bytes against a capacity of 37, so short writes, short reads and wraps
    // come up often. The fixed seed below makes a failing run repeat.
    r->SetCapacity(37, nullptr);
    std::deque<uint8_t> model;
    std::mt19937 rng(12345);
    uint8_t next = 0;
    for (int step = 0; step < 5000; ++step)
    {
        uint32_t count = rng() % 50;
        uint8_t buf[64];
        uint32_t n = 0;
        switch (rng() % 3)
        {
        case 0:
        {
            for (uint32_t i = 0; i < count; ++i)
                buf[i] = next++;
            HRESULT hr = r->Write(buf, count, &n);
            uint32_t fits = std::min<uint32_t>(count, 37 - static_cast<uint32_t>(model.size()));
            ASSERT_EQ(n, fits);
            ASSERT_EQ(hr, fits < count ? E_OUTOFMEMORY : S_OK);
            for (uint32_t i = 0; i < n; ++i)
                model.push_back(buf[i]);
            // With 20 bytes offered and 5 taken, the counter goes back by 15, so the byte sequence
            // in the ring has no gap.
            next = static_cast<uint8_t>(next - (count - n)); // unwritten bytes are sent again
            break;
        }
        case 1:
        {
            // Half of the reads only look. The model is then left as it is, and the next read has
            // to return the same bytes.
            bool consume = rng() % 2;
            HRESULT hr = r->Read(buf, count, &n, consume);
            uint32_t held = std::min<uint32_t>(count, static_cast<uint32_t>(model.size()));
            ASSERT_EQ(n, held);
            ASSERT_EQ(hr, held < count ? S_FALSE : S_OK);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(buf[i], model[i]);
            if (consume)
                model.erase(model.begin(), model.begin() + n);
            break;
        }
        default:
            r->Skip(count, &n);
            ASSERT_EQ(n, std::min<uint32_t>(count, static_cast<uint32_t>(model.size())));
            model.erase(model.begin(), model.begin() + n);
        }
        // Used and free room must agree with the model after each step and add up to 37.
        ASSERT_EQ(r->GetUsed(), model.size());
        ASSERT_EQ(r->GetFree(), 37 - model.size());
    }
}
