// The engine's CRC-32, SHA-256, AES-256 counter mode and modular power, each
// beside a reference implementation in the same run.
#include <benchmark/benchmark.h>

#include <gmp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <vector>

#include "xbase/XRandom.h"
#include "xbase/crc.h"
#include "xcrypt/XAes256.h"
#include "xcrypt/XCryptNumber.h"
#include "xcrypt/XSha256.h"

namespace
{
// Measures each engine routine beside its zlib, OpenSSL or GMP counterpart on input generated from
// fixed seeds before the timed loop, so both members of a pair get the same data. The checksum,
// hash and cipher benchmarks work on a 1 MB buffer and report bytes per second. The modular power
// benchmarks build their operands as vectors of 32-bit words, convert them to each library's
// number type, and report the time per call for 17 and 64 words.
std::vector<uint8_t> Data(size_t n)
{
    std::vector<uint8_t> v(n);
    XRandom r(42);
    for (auto& b : v)
        b = static_cast<uint8_t>(r.GetUInt());
    return v;
}

constexpr size_t kBytes = 1 << 20;

void BM_Crc32_Engine(benchmark::State& st)
{
    auto d = Data(kBytes);
    XCrc32 crc;
    // The buffer is handed over once and Compute then runs over it in each pass, so d has to stay
    // alive and unresized until the loop ends.
    crc.SetBuffer(d.data(), static_cast<int32_t>(d.size()));
    for (auto _ : st)
    {
        uint32_t out = 0;
        crc.Compute(&out);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Crc32_Engine);

void BM_Crc32_Zlib(benchmark::State& st)
{
    auto d = Data(kBytes);
    // 0 is zlib's starting value, so each pass computes a complete checksum and does not continue
    // the last one.
    for (auto _ : st)
        benchmark::DoNotOptimize(crc32(0L, d.data(), static_cast<uInt>(d.size())));
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Crc32_Zlib);

void BM_Sha256_Engine(benchmark::State& st)
{
    auto d = Data(kBytes);
    XSha256 h;
    uint8_t out[32];
    for (auto _ : st)
    {
        h.Hash(d.data(), d.size(), out);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Sha256_Engine);

void BM_Sha256_OpenSSL(benchmark::State& st)
{
    auto d = Data(kBytes);
    uint8_t out[32];
    for (auto _ : st)
    {
        SHA256(d.data(), d.size(), out);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Sha256_OpenSSL);

void BM_Aes256Ctr_Engine(benchmark::State& st)
{
    auto d = Data(kBytes);
    std::vector<uint8_t> out(kBytes);
    XAes256 key;
    // The temporary vector lives only to the end of this statement, so its pointer is good for the
    // duration of the SetKey call and no longer. Key setup is outside the timed loop here.
    key.SetKey(Data(32).data());
    for (auto _ : st)
    {
        // The same two leading zeros in every pass make each one repeat identical work, and the
        // separate output leaves the input unchanged.
        key.Crypt(0, 0, d.data(), out.data(), d.size());
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Aes256Ctr_Engine);

void BM_Aes256Ctr_OpenSSL(benchmark::State& st)
{
    auto d = Data(kBytes);
    std::vector<uint8_t> out(kBytes);
    auto key = Data(32);
    uint8_t iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : st)
    {
        int n = 0;
        // Setting the key and iv again returns the counter to its start; without this each pass
        // would carry on the key stream of the one before. The key setup is therefore timed on
        // this side.
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), iv);
        // Counter mode works as a stream cipher with no padding, so this call already yields all
        // the bytes and no final call is needed.
        EVP_EncryptUpdate(ctx, out.data(), &n, d.data(), static_cast<int>(d.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    st.SetBytesProcessed(int64_t(st.iterations()) * kBytes);
}
BENCHMARK(BM_Aes256Ctr_OpenSSL);

// Modular power with operands of the given word count (17 words is the
// engine's default key size of 544 bits).
std::vector<uint32_t> Words(uint32_t n, uint32_t seed)
{
    std::vector<uint32_t> w(n);
    XRandom r(seed);
    for (auto& x : w)
        x = r.GetUInt();
    // Forces the top bit so that the number has its full length, 17 * 32 = 544 bits for 17 words,
    // whatever the generator returned. n must be at least 1.
    w[n - 1] |= 0x80000000u;
    return w;
}

XCryptNumber ToNumber(const std::vector<uint32_t>& w)
{
    XCryptNumber n;
    uint32_t* p = nullptr;
    // Provides storage for as many words as w has; the loop then fills it through p, word for word
    // in the same order.
    XCryptNumber::Allocate(static_cast<uint32_t>(w.size()), &p, &n);
    for (size_t i = 0; i < w.size(); ++i)
        p[i] = w[i];
    return n;
}

void BM_ModExp_Engine(benchmark::State& st)
{
    const uint32_t n = static_cast<uint32_t>(st.range(0));
    auto mw = Words(n, 1);
    // Makes the modulus odd, as Montgomery multiplication requires. The GMP benchmark does the
    // same, so the two moduli stay equal.
    mw[0] |= 1;
    // Seeds 1, 2 and 3 give modulus, base and exponent different words, and the GMP side uses the
    // same three.
    XCryptNumber b = ToNumber(Words(n, 2)), e = ToNumber(Words(n, 3)), m = ToNumber(mw), out;
    for (auto _ : st)
    {
        XCryptNumber::ModExp(&out, b, e, m);
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_ModExp_Engine)->Arg(17)->Arg(64);

void BM_ModExp_Gmp(benchmark::State& st)
{
    const uint32_t n = static_cast<uint32_t>(st.range(0));
    auto mw = Words(n, 1);
    mw[0] |= 1;
    auto bw = Words(n, 2), ew = Words(n, 3);
    mpz_t b, e, m, out;
    // These calls take a variable number of arguments, and the null pointer marks the end of the
    // list; mpz_clears below needs it too.
    mpz_inits(b, e, m, out, nullptr);
    // Reads n words of 4 bytes, least significant word first (-1), in the machine's own byte order
    // (0) and with no unused bits (0). So w[n - 1], with its forced top bit, becomes the highest
    // word.
    mpz_import(b, n, -1, 4, 0, 0, bw.data());
    mpz_import(e, n, -1, 4, 0, 0, ew.data());
    mpz_import(m, n, -1, 4, 0, 0, mw.data());
    for (auto _ : st)
    {
        mpz_powm(out, b, e, m);
        benchmark::DoNotOptimize(out);
    }
    mpz_clears(b, e, m, out, nullptr);
}
BENCHMARK(BM_ModExp_Gmp)->Arg(17)->Arg(64);
} // namespace
