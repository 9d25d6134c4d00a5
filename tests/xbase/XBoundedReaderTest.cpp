// The bounded readers: what remains counts from where reading began, nothing
// that does not fit is read, skipped or sized, and lines stay within their limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xbase/IXStream.h"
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
