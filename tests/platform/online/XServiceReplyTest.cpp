/*
 * Feeds bytes of the Redis protocol to an incremental reader and checks the replies that come out.
 * ReadAll cuts the input into pieces and takes out every finished reply after each piece, as a
 * connection would with what its socket delivers. The reader belongs to the test, which can
 * therefore look at its error and its waiting bytes afterwards. Malformed or oversized input puts
 * the reader into a failed state that it does not leave.
 */
#include "platform/online/XServiceReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every whole reply of the bytes, fed in pieces of the given size.
std::vector<XServiceReplyPtr> ReadAll(const std::string& bytes, size_t uPiece, XServiceReader& reader)
{
    std::vector<XServiceReplyPtr> replies;
    for (size_t i = 0; i < bytes.size(); i += uPiece)
    {
        // The last piece may be shorter: 10 bytes in pieces of 7 are fed as 7 and 3.
        if (!reader.Feed(bytes.data() + i, std::min(uPiece, bytes.size() - i)))
            break;
        XServiceReplyPtr reply;
        XServiceReader::Status eStatus;
        // One piece may finish several replies or none, so the reader is emptied before it is fed
        // again. The loop also ends when more bytes are needed, which is no failure.
        while ((eStatus = reader.Next(reply)) == XServiceReader::kReply)
            replies.push_back(std::move(reply));
        if (eStatus == XServiceReader::kFailed)
            break;
    }
    // Replies finished before a failure are still returned.
    return replies;
}

std::string Times(const std::string& text, size_t uCount)
{
    std::string out;
    out.reserve(text.size() * uCount);
    for (size_t i = 0; i < uCount; ++i)
        out += text;
    return out;
}
} // namespace

TEST(XServiceReader, ReadsEveryKindOfValueHoweverTheBytesAreCut)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside "he\0lo", where an ordinary C string would end. The
    // nil after the inner array is the third element of the outer one, so the whole makes seven
    // replies.
    const std::string whole = "+OK\r\n-ERR wrong\r\n:-42\r\n$-1\r\n$5\r\nhe\0lo\r\n*3\r\n:1\r\n*2\r\n$1\r\na\r\n$0\r\n\r\n$"
                              "-1\r\n*0\r\n"s;
    // Pieces of one byte cut every length and every line end in two; the last size hands over
    // everything at once.
    for (const size_t uPiece : {size_t(1), size_t(3), size_t(7), whole.size()})
    {
        XServiceReader reader;
        const std::vector<XServiceReplyPtr> replies = ReadAll(whole, uPiece, reader);
        ASSERT_EQ(replies.size(), 7u) << "piece " << uPiece;
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_TRUE(replies[0]->Is(XServiceReply::kStatus));
        EXPECT_EQ(replies[0]->Text(), "OK");
        EXPECT_TRUE(replies[1]->Is(XServiceReply::kError));
        EXPECT_EQ(replies[1]->Text(), "ERR wrong");
        EXPECT_EQ(replies[2]->nInteger, -42);
        EXPECT_TRUE(replies[3]->Is(XServiceReply::kNil));
        EXPECT_EQ(replies[4]->Text(), std::string("he\0lo", 5));
        const XServiceReply& array = *replies[5];
        ASSERT_EQ(array.uCount, 3u);
        EXPECT_EQ(array.At(0).nInteger, 1);
        EXPECT_EQ(array.At(1).At(0).Text(), "a");
        EXPECT_EQ(array.At(1).At(1).Text(), "");
        EXPECT_TRUE(array.At(1).At(1).Is(XServiceReply::kString));
        EXPECT_TRUE(array.At(2).Is(XServiceReply::kNil));
        // Outside the array: nil, never a read outside.
        EXPECT_TRUE(array.At(3).Is(XServiceReply::kNil));
        // A string has no elements, so asking it for one gives nil as well.
        EXPECT_TRUE(array.At(1).At(0).At(0).Is(XServiceReply::kNil));
        EXPECT_EQ(replies[6]->uCount, 0u);
        EXPECT_EQ(reader.GetWaiting(), 0u);
    }
}

TEST(XServiceReader, StringsConvertToIntegersOnlyWhenTheyAreWholeNumbers)
{
    XServiceReader reader;
    const std::vector<XServiceReplyPtr> replies =
        ReadAll("$3\r\n123\r\n$4\r\n12x3\r\n$0\r\n\r\n:7\r\n+9\r\n", 64, reader);
    ASSERT_EQ(replies.size(), 5u);
    int64_t nValue = 0;
    EXPECT_TRUE(replies[0]->ToInteger(&nValue));
    EXPECT_EQ(nValue, 123);
    // Leading digits are not enough: the whole string must be a number, and an empty one is none.
    EXPECT_FALSE(replies[1]->ToInteger(&nValue));
    EXPECT_FALSE(replies[2]->ToInteger(&nValue));
    EXPECT_TRUE(replies[3]->ToInteger(&nValue));
    EXPECT_EQ(nValue, 7);
    // A status line does not convert even when its text is a digit; strings and integers do.
    EXPECT_FALSE(replies[4]->ToInteger(&nValue));
}

TEST(XServiceReader, KeepsRepliesAtTheirBoundsAndRefusesWhatLiesBeyond)
{
    const std::string oneMiB(XServiceReader::kMaxString, 'x');
    const std::string element = "$1\r\nz\r\n";
    struct Case
    {
        const char* pszName;
        std::string bytes;
        bool bRefused;
    };
    // Bounds are tested in pairs: 4096 elements pass and 4097 fail, and likewise for a string of
    // kMaxString bytes and one more. Refusal may not wait for the end of the data, since the
    // million-element array brings 5000 elements and the 2 GiB string 2 MiB. In the last case no
    // array exceeds 4096 elements, yet about 480 KiB on the wire unfold into 30 x 4096 = 122880
    // values.
    const Case aCases[] = {
        {"an array at the bound", "*4096\r\n" + Times(element, 4096), false},
        {"an array one past the bound", "*4097\r\n" + Times(element, 4097), true},
        {"an array of a million elements", "*1000000\r\n" + Times(element, 5000), true},
        {"a string at the bound", "$" + std::to_string(oneMiB.size()) + "\r\n" + oneMiB + "\r\n", false},
        {"a string one past the bound", "$" + std::to_string(oneMiB.size() + 1) + "\r\n" + oneMiB + "x\r\n", true},
        {"a 2 GiB string header", "$2147483648\r\n" + oneMiB + oneMiB, true},
        {"a status line without an end", "+" + oneMiB + oneMiB, true},
        {"nesting deeper than the parser allows", Times("*1\r\n", 40) + ":1\r\n", true},
        {"garbage", "hello world\r\n", true},
        {"a negative array length below nil", "*-2\r\n", true},
        // Each inner array is small on the wire and large once read.
        {"arrays of arrays past the buffer bound", "*4096\r\n" + Times("*4096\r\n" + Times(":1\r\n", 4096), 30),
         true},
    };
    for (const Case& c : aCases)
    {
        for (const size_t uPiece : {size_t(4096), size_t(64 * 1024)})
        {
            XServiceReader reader;
            const std::vector<XServiceReplyPtr> replies = ReadAll(c.bytes, uPiece, reader);
            EXPECT_EQ(reader.HasFailed(), c.bRefused) << c.pszName << ", pieces of " << uPiece;
            // An accepted case is exactly one reply, a refused one yields none, not even a partial
            // array.
            EXPECT_EQ(replies.size(), c.bRefused ? 0u : 1u) << c.pszName;
            if (c.bRefused)
            {
                EXPECT_FALSE(reader.GetError().empty()) << c.pszName;
                // A failed reader takes nothing more.
                EXPECT_FALSE(reader.Feed("+OK\r\n", 5));
                XServiceReplyPtr reply;
                EXPECT_EQ(reader.Next(reply), XServiceReader::kFailed);
            }
            // Bounded whatever the bytes claim.
            EXPECT_LE(reader.GetWaiting(), size_t(XServiceReader::kMaxBuffered)) << c.pszName;
        }
    }
}

TEST(XServiceReader, RefusesMoreWaitingBytesThanTheBufferBound)
{
    XServiceReader reader;
    // A colon opens an integer, and without a line end it never finishes.
    const std::string chunk(1u << 20, ':');
    // Four MiB of a line that never ends: fed, refused at the string bound.
    int nFed = 0;
    // The limit of eight keeps the test from running on if the reader never refused.
    while (nFed < 8 && reader.Feed(chunk.data(), chunk.size()))
    {
        ++nFed;
        XServiceReplyPtr reply;
        if (reader.Next(reply) == XServiceReader::kFailed)
            break;
    }
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_LE(nFed, 4);
    // One feed past the buffer bound is refused whole.
    XServiceReader other;
    // One byte too many in a single feed. Next is not called, so the refusal has to come from Feed
    // itself.
    const std::string big(XServiceReader::kMaxBuffered + 1, '+');
    EXPECT_FALSE(other.Feed(big.data(), big.size()));
    EXPECT_TRUE(other.HasFailed());
}
