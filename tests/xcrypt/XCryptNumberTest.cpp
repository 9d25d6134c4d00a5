/*
 * Tests the arithmetic of big numbers: results against a reference table, edge cases, refusal of
 * invalid operands, primality, and the handling of their storage. Numbers are built from hex text
 * or a single word and compared as hex text, so the expected values can be read directly. Copies
 * share one word array, and freed arrays go to a cache common to all threads, so several tests
 * compare data pointers as well as values. Tests that look at the cache or fill it heavily empty
 * it with FreeCache.
 */
#include "xcrypt/XCryptNumber.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xcrypt/NumberTestUtil.h"

namespace
{
using N = XCryptNumber;

std::string Hex(const N& n) { return NumberToHex(n); }
N Num(const std::string& hex) { return NumberFromHex(hex); }
N Word(uint32_t v) { return NumberFromWord(v); }
} // namespace

// Every operation against results computed with Python's integers over
// random operands (tools/xcrypt/make_number_table.py).
TEST(XCryptNumber, MatchesIndependentReferenceTable)
{
    // Each line holds an operation, its operands and the expected result. divmod lists quotient
    // then remainder, modexp has the modulus as a third operand, and "fail" in place of the first
    // result means the call must return E_FAIL.
    std::ifstream in(std::string(QOR_TEST_DATA_DIR) + "/xcrypt/number_table.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int nChecked = 0;
    while (std::getline(in, line))
    {
        std::istringstream ss(line);
        std::string op, x, y, z, r1, r2;
        ss >> op >> x >> y;
        // Fresh outputs for each line, so a result left from the line before cannot pass for this
        // one.
        N out, out2;
        HRESULT hr;
        if (op == "add" || op == "sub" || op == "mul" || op == "gcd")
        {
            ss >> r1;
            if (op == "add")
                hr = N::Add(&out, Num(x), Num(y));
            else if (op == "sub")
                hr = N::Sub(&out, Num(x), Num(y));
            else if (op == "mul")
                hr = N::Mult(&out, Num(x), Num(y));
            else
                hr = N::Gcd(&out, Num(x), Num(y));
        }
        else if (op == "divmod")
        {
            ss >> r1 >> r2;
            hr = N::DivMod(&out, &out2, Num(x), Num(y));
            if (r1 != "fail")
            {
                EXPECT_EQ(Hex(out2), r2) << line;
            }
        }
        else if (op == "modexp")
        {
            ss >> z >> r1;
            hr = N::ModExp(&out, Num(x), Num(y), Num(z));
        }
        else if (op == "modinv")
        {
            ss >> r1;
            hr = N::ModInv(&out, Num(x), Num(y));
        }
        else
        {
            ADD_FAILURE() << "unknown line " << line;
            continue;
        }
        if (r1 == "fail")
        {
            EXPECT_EQ(hr, E_FAIL) << line;
        }
        else
        {
            ASSERT_EQ(hr, S_OK) << line;
            EXPECT_EQ(Hex(out), r1) << line;
            EXPECT_EQ(out.IsValid(), S_OK) << line;
        }
        ++nChecked;
    }
    // Keeps an empty or cut-off table from passing with hardly anything checked.
    EXPECT_GT(nChecked, 1000);
    N::FreeCache();
}

TEST(XCryptNumber, EdgeCasesOfTheOperations)
{
    N out = Word(42);
    EXPECT_EQ(N::Sub(&out, Word(5), Word(7)), E_FAIL);
    EXPECT_EQ(Hex(out), "2a"); // untouched
    // Zero keeps one word, because a valid number has at least one; the cancelled top words are
    // dropped.
    ASSERT_EQ(N::Sub(&out, Word(7), Word(7)), S_OK);
    EXPECT_EQ(out.GetLength(), 1u);
    EXPECT_EQ(Hex(out), "0");

    EXPECT_EQ(N::Mod(&out, Word(5), Word(0)), E_FAIL);
    // Shift counts must stay below the word size of 32 bits; a larger one is refused instead of
    // being split into word moves.
    EXPECT_EQ(N::ShiftLeft(&out, Word(5), 32), E_FAIL);
    EXPECT_EQ(N::ShiftRight(&out, Word(5), 32), E_FAIL);
    N five = Word(5);
    ASSERT_EQ(N::ShiftLeft(&out, five, 0), S_OK);
    EXPECT_EQ(out.GetData(), five.GetData()); // shares the representation

    ASSERT_EQ(N::Mult(&out, Num("123456789abcdef0123"), Word(0)), S_OK);
    EXPECT_EQ(out.GetLength(), 1u);
    EXPECT_EQ(Hex(out), "0");

    // 9^3 = 729 = 104 x 7 + 1 gives 1, and 100 = 14 x 7 + 2 gives 2. An exponent of 0 gives 1,
    // except with modulus 1, where the only remainder is 0.
    ASSERT_EQ(N::ModExp(&out, Word(9), Word(3), Word(7)), S_OK);
    EXPECT_EQ(Hex(out), "1");
    ASSERT_EQ(N::ModExp(&out, Word(100), Word(1), Word(7)), S_OK);
    EXPECT_EQ(Hex(out), "2");
    ASSERT_EQ(N::ModExp(&out, Word(100), Word(0), Word(7)), S_OK);
    EXPECT_EQ(Hex(out), "1");
    ASSERT_EQ(N::ModExp(&out, Word(100), Word(0), Word(1)), S_OK);
    EXPECT_EQ(Hex(out), "0");

    // 10 mod 7 is 3, and 3 x 5 = 15 = 2 x 7 + 1, so the inverse is 5. The first operand may be
    // larger than the modulus.
    ASSERT_EQ(N::ModInv(&out, Word(10), Word(7)), S_OK);
    EXPECT_EQ(Hex(out), "5");
    out = Word(77);
    EXPECT_EQ(N::ModInv(&out, Word(6), Word(9)), E_FAIL); // not coprime: no inverse
    EXPECT_EQ(N::ModInv(&out, Word(0), Word(9)), E_FAIL);

    ASSERT_EQ(N::Gcd(&out, Word(0), Word(12)), S_OK);
    EXPECT_EQ(Hex(out), "c");
    ASSERT_EQ(N::Gcd(&out, Word(12), Word(0)), S_OK);
    EXPECT_EQ(Hex(out), "c");

    // Bit 40 is bit 8 of the second word, so the low word has to be cleared as well.
    ASSERT_EQ(out.SetPowerOfTwo(40), S_OK);
    EXPECT_EQ(Hex(out), "10000000000");

    // An output that is also an input.
    N x = Num("ffffffffffffffffffff");
    // x is 2^80 - 1, doubled to 2^81 - 2 and then squared to 2^162 - 2^83 + 4. Multiplying
    // straight into x would overwrite words that are still needed as input.
    ASSERT_EQ(N::Add(&x, x, x), S_OK);
    EXPECT_EQ(Hex(x), "1fffffffffffffffffffe");
    ASSERT_EQ(N::Mult(&x, x, x), S_OK);
    EXPECT_EQ(Hex(x), "3fffffffffffffffffff800000000000000000004");
}

TEST(XCryptNumber, CompareByLengthThenWords)
{
    // A number with more words is larger, which holds only because valid numbers have no zero top
    // word. At equal length the highest differing word decides: 200000001 beats 100000002 although
    // its low word is smaller. Each pair is also compared the other way round, with the sign
    // reversed.
    struct Case { const char* a; const char* b; int expect; } cases[] = {
        {"100000000", "ffffffff", 1}, {"5", "5", 0}, {"5", "6", -1},
        {"200000001", "100000002", 1}, {"ffffffff", "100000000", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Num(c.a).Compare(Num(c.b)), c.expect) << c.a << " " << c.b;
        EXPECT_EQ(Num(c.b).Compare(Num(c.a)), -c.expect) << c.a << " " << c.b;
    }
}

TEST(XCryptNumber, InvalidNumbersMakeEveryOperationFail)
{
    // A hand-filled number with a zero top word, and a number never set.
    N bad;
    uint32_t* w = nullptr;
    ASSERT_EQ(N::Allocate(2, &w, &bad), S_OK);
    w[0] = 5;
    w[1] = 0;
    N null;
    EXPECT_EQ(bad.IsValid(), E_FAIL);
    EXPECT_EQ(null.IsValid(), E_FAIL);
    // No failing call below may write its output, so after both rounds this must still be 1.
    N out = Word(1);
    bool prime = false;
    for (const N* p : {&bad, &null})
    {
        const N& b = *p;
        EXPECT_EQ(N::Add(&out, b, Word(1)), E_FAIL);
        EXPECT_EQ(N::Sub(&out, b, Word(1)), E_FAIL);
        EXPECT_EQ(N::Mult(&out, Word(1), b), E_FAIL);
        EXPECT_EQ(N::DivMod(&out, &out, b, Word(3)), E_FAIL);
        EXPECT_EQ(N::ShiftLeft(&out, b, 1), E_FAIL);
        EXPECT_EQ(N::ShiftRight(&out, b, 1), E_FAIL);
        EXPECT_EQ(N::ModMult(&out, Word(2), Word(3), b), E_FAIL);
        EXPECT_EQ(N::ModExp(&out, Word(2), b, Word(7)), E_FAIL);
        EXPECT_EQ(N::ModInv(&out, b, Word(7)), E_FAIL);
        EXPECT_EQ(N::Gcd(&out, b, Word(7)), E_FAIL);
        EXPECT_EQ(N::IsProbablePrime(b, &prime), E_FAIL);
    }
    EXPECT_EQ(Hex(out), "1");
}

TEST(XCryptNumber, ProbablePrimeTest)
{
    // The values are hexadecimal: "61" is the prime 97 and "41" is 65 = 5 x 13. The composites
    // include numbers that pass simpler tests, such as a Fermat test or a strong test with only a
    // few small bases.
    struct Case { const char* n; bool prime; } cases[] = {
        {"0", false}, {"1", false}, {"2", true}, {"3", true}, {"5", true}, {"7", true}, {"b", true},
        {"d", true}, {"4", false}, {"9", false}, {"61", true}, {"41", false},
        {"56b", false},      // 1387 = 19 x 73, a base-2 pseudoprime
        {"561", false},      // 1729 Carmichael
        {"231", false},      // 561 Carmichael
        {"3d1", true},       // 977
        {"7fffffffffffffffffffffffffffffff", true}, // 2^127 - 1
        {"fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", true}, // a 256-bit prime
        {"400000db6c004994c967", false}, // product of two 40-bit primes
        {"14f5d5", false},   // 1373653, strong pseudoprime to bases 2 and 3
        {"bfa17dc7", false}, // 3215031751, strong pseudoprime to bases 2, 3, 5 and 7
    };
    for (const Case& c : cases)
    {
        // Starts as the wrong answer, so a call that returns S_OK without setting it is caught.
        bool prime = !c.prime;
        ASSERT_EQ(N::IsProbablePrime(Num(c.n), &prime), S_OK) << c.n;
        EXPECT_EQ(prime, c.prime) << c.n;
    }
}

TEST(XCryptNumber, SharedRepresentationIsNotWrittenThrough)
{
    N a = Num("123456789");
    // Both now point to the same words, so the sum must go to a new array or a would change too.
    N b = a; // shares
    ASSERT_EQ(N::Add(&b, b, Word(1)), S_OK);
    EXPECT_EQ(Hex(a), "123456789");
    EXPECT_EQ(Hex(b), "12345678a");

    // A result is written in place when the output alone holds a long
    // enough representation.
    N c = Num("ffffffffffffffffffffffff");
    // c alone holds its three words, and the operand below is a separate number with the same
    // value, so the three-word result can go into c's own array.
    const uint32_t* before = c.GetData();
    ASSERT_EQ(N::Sub(&c, Num("ffffffffffffffffffffffff"), Word(1)), S_OK);
    EXPECT_EQ(c.GetData(), before);
    EXPECT_EQ(Hex(c), "fffffffffffffffffffffffe");
}

TEST(XCryptNumber, ReleasedRepresentationsAreClearedAndReused)
{
    // Starts from an empty cache, so a five-word array left by an earlier test cannot be handed
    // out in place of the one released below.
    N::FreeCache();
    const uint32_t* first = nullptr;
    {
        N secret;
        uint32_t* w = nullptr;
        ASSERT_EQ(N::Allocate(5, &w, &secret), S_OK);
        for (int i = 0; i < 5; ++i)
            w[i] = 0xDEAD0000u + i;
        // Kept only to compare addresses; the array goes back to the cache when secret leaves this
        // scope.
        first = secret.GetData();
    }
    // Same capacity: the cached representation comes back, its old words
    // cleared; another capacity gets a different one.
    N other, again;
    uint32_t* w6 = nullptr;
    uint32_t* w5 = nullptr;
    ASSERT_EQ(N::Allocate(6, &w6, &other), S_OK);
    EXPECT_NE(w6, first);
    ASSERT_EQ(N::Allocate(5, &w5, &again), S_OK);
    EXPECT_EQ(w5, first);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w5[i], 0u) << i;
    N::FreeCache();
}

// Two threads doing key work at once share the cache of freed
// representations: every result stays right and nothing is lost or shared.
TEST(XCryptNumber, TwoThreadsShareTheCache)
{
    const char* const pszModulus = "C5D1E2A3B4F5061728394A5B6C7D8E9FA1B2C3D4E5F60718293A4B5C6D7E8F91";
    const char* const pszBase = "1234567890ABCDEF1234567890ABCDEF";
    N expected;
    // Worked out before the second thread starts, so both threads compare with a result made
    // without any sharing.
    ASSERT_EQ(N::ModExp(&expected, Num(pszBase), Word(65537), Num(pszModulus)), S_OK);
    const std::string want = Hex(expected);
    // Each thread works on numbers of its own; only the cache is shared.
    auto Work = [&](int* pWrong) {
        const N modulus = Num(pszModulus);
        const N base = Num(pszBase);
        for (int i = 0; i < 300; ++i)
        {
            N out, quot, rem, product;
            if (N::ModExp(&out, base, Word(65537), modulus) != S_OK || Hex(out) != want)
                ++*pWrong;
            // Multiplying by i + 1 and dividing by it again must return the same number with
            // remainder 0. The factor runs from 1 to 300, so it never divides by zero.
            if (N::Mult(&product, out, Word(i + 1)) != S_OK || N::DivMod(&quot, &rem, product, Word(i + 1)) != S_OK ||
                Hex(quot) != want || Hex(rem) != "0")
                ++*pWrong;
        }
    };
    // Each thread counts into its own element, and the counts are read only after join, so they
    // need no lock.
    int nWrong[2] = {0, 0};
    std::thread other(Work, &nWrong[1]);
    Work(&nWrong[0]);
    other.join();
    EXPECT_EQ(nWrong[0], 0);
    EXPECT_EQ(nWrong[1], 0);
    N::FreeCache();
}
