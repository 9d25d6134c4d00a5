// Values saved and loaded by one routine with a direction flag, and the
// one-byte forms of the typed reader and writer.
#include <gtest/gtest.h>

#include <cstring>

#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"
#include "xbase/XStreamTransfer.h"

namespace
{
struct Record
{
    uint32_t uId;
    uint16_t uKind;
    float fWeight;

    // One list of transfers serves both directions.
    HRESULT Transfer(IXStream* pStream, bool bWrite)
    {
        HRESULT hr = QorTransfer(pStream, bWrite, uId);
        if (XSUCCEEDED(hr))
            hr = QorTransfer(pStream, bWrite, uKind);
        if (XSUCCEEDED(hr))
            hr = QorTransfer(pStream, bWrite, fWeight);
        return hr;
    }
};
} // namespace

TEST(XStreamTransfer, RecordRoundTripsThroughOneRoutine)
{
    QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
    Record saved = {0xA1B2C3D4u, 0x1234, -2.75f};
    ASSERT_EQ(saved.Transfer(s.Get(), true), S_OK);
    XStreamStats stats = {};
    ASSERT_EQ(s->Stat(&stats), S_OK);
    EXPECT_EQ(stats.nSize, 10u); // raw bytes, nothing else

    ASSERT_EQ(s->Seek(0, kSeekSet, nullptr), S_OK);
    Record loaded = {};
    EXPECT_EQ(loaded.Transfer(s.Get(), false), S_OK);
    EXPECT_EQ(loaded.uId, saved.uId);
    EXPECT_EQ(loaded.uKind, saved.uKind);
    EXPECT_EQ(loaded.fWeight, saved.fWeight);
}

TEST(XStreamTransfer, ShortOrFailedReadLeavesTheValue)
{
    // Two bytes where four are wanted, then nothing at all.
    QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("\x01\x02", 2));
    uint32_t u = 77;
    EXPECT_TRUE(XFAILED(QorTransfer(s.Get(), false, u)));
    EXPECT_EQ(u, 77u);
    float f = 1.5f;
    EXPECT_TRUE(XFAILED(QorTransfer(s.Get(), false, f)));
    EXPECT_EQ(f, 1.5f);
}

TEST(XStreamTransfer, OneByteFormsAreNeverSwapped)
{
    for (bool bReversed : {false, true})
    {
        QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
        StreamWriter w;
        ASSERT_EQ(w.Attach(bReversed, s.Get()), S_OK);
        const uint8_t b = 0xA5;
        const uint32_t u = 0x01020304u;
        EXPECT_EQ(w.SaveEndian8(&b), S_OK);
        EXPECT_EQ(w.SaveEndian32(&u), S_OK);
        w.Close();

        ASSERT_EQ(s->Seek(0, kSeekSet, nullptr), S_OK);
        StreamReader r;
        ASSERT_EQ(r.Attach(s.Get()), S_OK);
        uint8_t b2 = 0;
        uint32_t u2 = 0;
        EXPECT_EQ(r.LoadEndian8(&b2), S_OK);
        EXPECT_EQ(r.LoadEndian32(&u2), S_OK);
        EXPECT_EQ(b2, b);
        EXPECT_EQ(u2, u) << "reversed " << bReversed;
        // Past the end: the failure comes back.
        EXPECT_TRUE(XFAILED(r.LoadEndian8(&b2)));
    }
}
