#include "xcrypt/XSha256.h"

#include <gtest/gtest.h>

#include <string>

#include "support/FastPaths.h"
#include "xbase/XRandom.h"
#include "xcrypt/CryptTestUtil.h"

namespace
{
struct Vector
{
    std::string message;
    const char* digest;
};

std::vector<Vector> Vectors()
{
    return {
        // Published examples of the standard.
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths around the padding boundary (one or two final blocks).
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
    };
}
} // namespace

TEST(XSha256, KnownDigestsWholeAndPiecewise)
{
    for (const Vector& v : Vectors())
    {
        uint8_t digest[32];
        XSha256 h;
        h.Hash(v.message.data(), v.message.size(), digest);
        EXPECT_EQ(ToHex(digest, 32), v.digest) << v.message.size();

        // Uneven pieces cross every buffering path (partial fill, direct
        // whole blocks, remainder); short messages go byte by byte.
        size_t pos = 0;
        const size_t sizes[] = {1, 63, 64, 65, 7, 128, 3};
        for (int i = 0; pos < v.message.size(); ++i)
        {
            size_t step = v.message.size() < 200 ? 1 : sizes[i % 7];
            size_t n = std::min(step, v.message.size() - pos);
            h.Update(v.message.data() + pos, n);
            pos += n;
        }
        h.Final(digest);
        EXPECT_EQ(ToHex(digest, 32), v.digest) << "piecewise " << v.message.size();
    }
}

TEST(XSha256, FinalRestartsAndHashIgnoresPendingData)
{
    XSha256 h;
    uint8_t d1[32], d2[32];
    h.Update("abc", 3);
    h.Final(d1);
    h.Final(d2); // nothing in between: the empty message
    EXPECT_EQ(ToHex(d2, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    h.Update("half a message", 14);
    h.Hash("abc", 3, d2);
    EXPECT_EQ(ToHex(d2, 32), ToHex(d1, 32));
}

// The processor path (where this machine has one) gives the portable code's
// digest for every length from 0 to 4,096 fed in two pieces split at a
// random point; so does the portable code itself.
TEST(XSha256, ProcessorPathMatchesPortableCode)
{
    std::vector<uint8_t> data(4096);
    XRandom r(5);
    for (auto& b : data)
        b = static_cast<uint8_t>(r.GetUInt());
    for (size_t n = 0; n <= data.size(); ++n)
    {
        const size_t nSplit = r.GetUInt() % (n + 1);
        uint8_t expected[32];
        {
            FastPathsAs portable(false);
            XSha256().Hash(data.data(), n, expected);
        }
        for (bool bFast : {true, false})
        {
            FastPathsAs mode(bFast);
            XSha256 h;
            h.Update(data.data(), nSplit);
            h.Update(data.data() + nSplit, n - nSplit);
            uint8_t digest[32];
            h.Final(digest);
            ASSERT_EQ(ToHex(digest, 32), ToHex(expected, 32)) << "fast " << bFast << " length " << n << " split " << nSplit;
        }
    }
}
