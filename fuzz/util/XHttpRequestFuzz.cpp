// Feeds arbitrary bytes to the debug HTTP server's request parser: it must
// answer a status or a path no longer than its limit, never read past the
// bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/XHttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize >= XHttpServer::kRequestBufferSize)
        return 0;
    // An exact-size copy, so a read past the end is caught.
    std::vector<char> request(pData, pData + nSize);
    uint32_t uKind = 0;
    char szPath[XHttpServer::kMaxPath + 1];
    uint32_t uCode = XHttpServer::ParseRequest(request.data(), static_cast<uint32_t>(nSize), &uKind, szPath);
    if (uCode == XHttpServer::kNoError && std::strlen(szPath) > XHttpServer::kMaxPath)
        __builtin_trap();
    if (uCode == XHttpServer::kNoError && std::strstr(szPath, ".."))
        __builtin_trap();
    return 0;
}
