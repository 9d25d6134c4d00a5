// The script archive's start: "common:/scripts.rpg" of 16 MB (2,048 files
// of 8 KB) read whole through the cipher stream into a memory stream and
// opened as a zip archive, against OpenSSL's AES-256 in counter mode over
// the same byte count. The difference is the file read, the copy and the
// archive's directory.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#if QOR_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

#include "TestRootStorage.h"
#include "grubs/framework/GameApp.h"
#include "support/EngineStart.h"
#include "support/StoredZip.h"

namespace
{
constexpr uint32_t kFiles = 2048;
constexpr uint32_t kFileBytes = 8192;
constexpr uint32_t kArchiveBytes = kFiles * kFileBytes;

std::string ScriptText(uint32_t uFile)
{
    std::string text;
    text.reserve(kFileBytes);
    uint32_t uState = uFile * 2654435761u + 1;
    while (text.size() < kFileBytes)
    {
        uState = uState * 1664525u + 1013904223u;
        text += "Key" + std::to_string(uState >> 20) + " = " + std::to_string(uState & 0xFFFF) + ";\n";
    }
    text.resize(kFileBytes);
    return text;
}

// The enciphered archive under "common:", made once for the program.
uint64_t ArchiveSize()
{
    static const uint64_t s_uSize = [] {
        QorStartEngineOnce();
        static const BenchRootFolder s_Folder("common");
        std::vector<std::pair<std::string, std::string>> entries;
        for (uint32_t i = 0; i < kFiles; ++i)
            entries.emplace_back("commondata/Scripts/File" + std::to_string(i) + ".txt", ScriptText(i));
        const std::string archive = StoredZip(entries);
        s_Folder.Write("scripts.rpg", EncipherScriptArchive(archive));
        return static_cast<uint64_t>(archive.size());
    }();
    return s_uSize;
}

void BM_OpenScriptArchive(benchmark::State& state)
{
    const uint64_t uSize = ArchiveSize();
    GameApp app;
    for (auto _ : state)
    {
        app.OpenScriptArchive();
        if (!app.HasScriptRoots())
        {
            state.SkipWithError("the script archive did not open");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uSize));
}
BENCHMARK(BM_OpenScriptArchive)->Unit(benchmark::kMillisecond);

#if QOR_BENCH_OPENSSL
void BM_Aes256CtrOpenSSLReference(benchmark::State& state)
{
    const uint64_t uSize = ArchiveSize();
    std::vector<uint8_t> in(uSize, 0x5A), out(uSize);
    uint8_t aKey[32] = {1, 2, 3};
    uint8_t aIv[16] = {};
    EVP_CIPHER_CTX* pContext = EVP_CIPHER_CTX_new();
    for (auto _ : state)
    {
        int n = 0;
        EVP_DecryptInit_ex(pContext, EVP_aes_256_ctr(), nullptr, aKey, aIv);
        EVP_DecryptUpdate(pContext, out.data(), &n, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(pContext);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uSize));
}
BENCHMARK(BM_Aes256CtrOpenSSLReference)->Unit(benchmark::kMillisecond);
#endif
} // namespace
