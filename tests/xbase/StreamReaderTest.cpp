// Typed binary files: values written in one byte order and read back on a
// reader that learns the order from the file's mark.
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMemStorage.h"

namespace
{
// GetBuffer supplies the start of the data and Stat its length. The length is passed to the string
// constructor because the contents hold zero bytes, which would otherwise end the copy early.
std::string Bytes(XMemoryStream* s)
{
    XStreamBuffer b = {};
    s->GetBuffer(&b);
    XStreamStats st = {};
    s->Stat(&st);
    return std::string(static_cast<const char*>(b.pBuffer), st.nSize);
}

// Formats bytes as upper-case pairs split by single spaces, so the two bytes FF and 00 give "FF
// 00". The loop variable is unsigned because a negative plain char would widen to a long run of F
// digits; buf has room for two digits, a space and the terminator.
std::string Hex(const std::string& s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s)
    {
        std::snprintf(buf, sizeof(buf), "%02X ", c);
        out += buf;
    }
    // Drops the space after the last pair. The check is needed because pop_back on an empty string
    // is undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

struct Record
{
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
};

// The integers change when their bytes are reversed (0x1234 becomes 0x3412), so a swap left out on
// one side shows up in ExpectRecord.
const Record kRecord = {0xA5, 0x1234, 0x89ABCDEF, 0x0102030405060708ull, -1.5f, 3.0e100};

// A braced list is evaluated from left to right, so the six writes happen in field order before
// the loop looks at a result. A failure therefore does not stop the later writes, and the last
// failing code is returned.
HRESULT WriteRecord(StreamWriter& w, const Record& r)
{
    HRESULT hr = S_OK;
    for (HRESULT h : {w.WriteValue(&r.u8, 1), w.WriteValue(&r.u16, 2), w.SaveEndian32(&r.u32),
                      w.WriteValue(&r.u64, 8), w.WriteValue(&r.f, 4), w.WriteValue(&r.d, 8)})
        if (XFAILED(h))
            hr = h;
    return hr;
}

// The stream has no field tags, so this order and these widths must match WriteRecord exactly. The
// checks are EXPECT because the ASSERT macros cannot be used in a function that returns a value.
Record ReadRecord(StreamReader& rd)
{
    Record r;
    EXPECT_EQ(rd.ReadValue(&r.u8, 1), S_OK);
    EXPECT_EQ(rd.ReadValue(&r.u16, 2), S_OK);
    EXPECT_EQ(rd.LoadEndian32(&r.u32), S_OK);
    EXPECT_EQ(rd.ReadValue(&r.u64, 8), S_OK);
    EXPECT_EQ(rd.ReadValue(&r.f, 4), S_OK);
    EXPECT_EQ(rd.ReadValue(&r.d, 8), S_OK);
    return r;
}

void ExpectRecord(const Record& r)
{
    EXPECT_EQ(r.u8, kRecord.u8);
    EXPECT_EQ(r.u16, kRecord.u16);
    EXPECT_EQ(r.u32, kRecord.u32);
    EXPECT_EQ(r.u64, kRecord.u64);
    EXPECT_EQ(r.f, kRecord.f);
    EXPECT_EQ(r.d, kRecord.d);
}
} // namespace

TEST(StreamWriter, MarkAndValueBytesInBothOrders)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "expected bytes are for a little-endian machine");
    uint32_t v = 0x04030201; // bytes in memory 01 02 03 04
    uint64_t w64 = 0x0807060504030201ull;
    uint8_t b = 0x7E;
    struct Case
    {
        bool bReversed;
        // Both strings open with the two-byte mark. After it v and w64 appear as whole values in
        // one order or the other, while the single byte 7E is the same in both.
        const char* pszExpected;
    } cases[] = {
        {false, "FF 00 01 02 03 04 7E 01 02 03 04 05 06 07 08"},
        {true, "00 FF 04 03 02 01 7E 08 07 06 05 04 03 02 01"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bReversed);
        QorPtr<XMemoryStream> s(XMemoryStream::CreateInstance());
        StreamWriter w;
        ASSERT_EQ(w.Attach(c.bReversed, s.Get()), S_OK);
        EXPECT_EQ(w.SaveEndian32(&v), S_OK);
        EXPECT_EQ(w.WriteValue(&b, 1), S_OK);
        EXPECT_EQ(w.WriteValue(&w64, 8), S_OK);
        EXPECT_EQ(Hex(Bytes(s.Get())), c.pszExpected);

        // The same reader reads the same values from both files.
        s->Seek(0, kSeekSet, nullptr);
        // Attach takes the mark from the current position, which is why the stream was first moved
        // back from the end of the written data.
        StreamReader r;
        ASSERT_EQ(r.Attach(s.Get()), S_OK);
        EXPECT_EQ(r.IsSwapped(), c.bReversed);
        uint32_t v2 = 0;
        uint8_t b2 = 0;
        uint64_t w2 = 0;
        EXPECT_EQ(r.LoadEndian32(&v2), S_OK);
        EXPECT_EQ(r.ReadValue(&b2, 1), S_OK);
        EXPECT_EQ(r.ReadValue(&w2, 8), S_OK);
        EXPECT_EQ(v2, v);
        EXPECT_EQ(b2, b);
        EXPECT_EQ(w2, w64);
    }
}

TEST(StreamWriter, FilesOfBothMarksThroughTheDefaultStorage)
{
    TempDir dir;
    for (bool bReversed : {false, true})
    {
        std::string path = dir.File(bReversed ? "match.bef" : "match.lef");
        {
            // The inner block ends the writer's life before the same path is opened for reading.
            StreamWriter w;
            ASSERT_EQ(w.Open(path.c_str(), bReversed), S_OK);
            EXPECT_EQ(WriteRecord(w, kRecord), S_OK);
            EXPECT_EQ(w.Close(), S_OK);
        }
        StreamReader r;
        ASSERT_EQ(r.Open(path.c_str()), S_OK);
        EXPECT_EQ(r.IsSwapped(), bReversed);
        ExpectRecord(ReadRecord(r));
        uint8_t extra;
        EXPECT_EQ(r.ReadValue(&extra, 1), E_FAIL); // nothing after the record
    }
    // The two files hold the same bytes, each value reversed as a whole.
    std::string lef = dir.Read("match.lef"), bef = dir.Read("match.bef");
    // The mark takes 2 bytes and the fields 27, so each file is 29 bytes long.
    ASSERT_EQ(lef.size(), 2u + 1 + 2 + 4 + 8 + 4 + 8);
    ASSERT_EQ(bef.size(), lef.size());
    // Starts after the mark and steps through offsets 2, 3, 5, 9, 17 and 21. At offset 3 the first
    // file holds 34 12 and the second 12 34, so reversing b gives a.
    size_t pos = 2;
    for (size_t width : {1u, 2u, 4u, 8u, 4u, 8u})
    {
        std::string a = lef.substr(pos, width), b = bef.substr(pos, width);
        EXPECT_EQ(a, std::string(b.rbegin(), b.rend())) << "at " << pos;
        pos += width;
    }
    // The default storage is shared by the process, so it is reset here for the tests that follow.
    QorResetDefaultStorage();
}

TEST(StreamReader, MarksAndShortStreams)
{
    // No mark: the first two bytes are taken as one and read as native.
    {
        // The length is given because the data contains zeros. Attach uses up 12 34, and the
        // remaining 01 00 00 00 is 1 in little-endian order.
        QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("\x12\x34\x01\x00\x00\x00", 6));
        StreamReader r;
        EXPECT_EQ(r.Attach(s.Get()), S_OK);
        EXPECT_FALSE(r.IsSwapped());
        uint32_t v = 0;
        EXPECT_EQ(r.LoadEndian32(&v), S_OK);
        EXPECT_EQ(v, 1u);
    }
    // One byte cannot hold the mark.
    {
        QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("\xFF", 1));
        StreamReader r;
        EXPECT_EQ(r.Attach(s.Get()), E_FAIL);
    }
    // A reversed value cut short leaves the destination untouched.
    {
        QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("\x00\xFF\x01\x02\x03", 5));
        StreamReader r;
        ASSERT_EQ(r.Attach(s.Get()), S_OK);
        EXPECT_TRUE(r.IsSwapped());
        // Only three of the four bytes are there; this start value reveals a partial copy.
        uint32_t v = 0xCAFEBABE;
        EXPECT_EQ(r.LoadEndian32(&v), E_FAIL);
        EXPECT_EQ(v, 0xCAFEBABEu);
    }
    // A missing file is returned unchanged and leaves the reader detached.
    {
        StreamReader r;
        EXPECT_EQ(r.Open("/nonexistent/folder/file.lef"), XE_STREAM_OPEN_FAILED);
        EXPECT_EQ(r.GetStream(), nullptr);
        QorResetDefaultStorage();
    }
}

TEST(StreamReader, OddSizesAreReportedAndTouchNothing)
{
    // Four bytes follow the mark, so the 3-byte read below is refused for its size and not for
    // lack of data.
    QorPtr<XMemoryStream> s(XMemoryStream::CreateFromData("\x00\xFF\x01\x02\x03\x04", 6));
    StreamReader r;
    ASSERT_EQ(r.Attach(s.Get()), S_OK);
    AssertCatcher catcher;
    uint8_t dest[4] = {9, 9, 9, 9};
    EXPECT_TRUE(XFAILED(r.ReadValue(dest, 3)));
    // The text is the asserted condition itself, so rewording that condition in the reader means
    // changing this string too.
    EXPECT_TRUE(catcher.Saw("(Size == 1) || (Size == 2) || (Size == 4) || (Size == 8)"));
    EXPECT_EQ(dest[0], 9);

    StreamWriter w;
    QorPtr<XMemoryStream> out(XMemoryStream::CreateInstance());
    ASSERT_EQ(w.Attach(true, out.Get()), S_OK);
    EXPECT_TRUE(XFAILED(w.WriteValue(dest, 16)));
    // Only the mark that Attach wrote is in the stream.
    EXPECT_EQ(Bytes(out.Get()).size(), 2u);
}
