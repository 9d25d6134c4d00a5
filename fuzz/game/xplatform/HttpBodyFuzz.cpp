// The title data's body path from arbitrary bytes: the body grows in
// chunks (sizes from the input) up to a limit the first byte picks, as a
// download's arrive; a body past its limit is refused and keeps nothing of
// the chunk that passed it; what is kept becomes the title file's data
// (the body and one 0), refused when empty or past the file's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/online/XHttpFetch.h"
#include "xplatform/Targ/Mswin/Steam/PersistSteam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    const size_t uLimit = static_cast<size_t>(pData[0]) * 64;
    XHttpFetch::Body body(uLimit);
    size_t uAt = 1, uOffered = 0;
    bool bRefused = false;
    while (uAt < uSize)
    {
        // A size byte, then that many bytes (fewer at the end).
        const size_t uCount = std::min<size_t>(1 + pData[uAt] % 200, uSize - uAt - 1);
        const bool bTaken = body.Append(pData + uAt + 1, uCount);
        uOffered += uCount;
        // Once refused, always refused; while taken, nothing is lost.
        if ((bRefused && bTaken) || (bTaken && body.Bytes().size() != uOffered) || body.Bytes().size() > uLimit)
            std::abort();
        bRefused = bRefused || !bTaken;
        uAt += 1 + uCount;
    }
    if (bRefused != body.IsRefused())
        std::abort();
    XtsVector<char> data;
    const std::vector<uint8_t>& bytes = body.Bytes();
    const bool bData = XPlatform::PersistSteam::TitleDataOf(bytes.data(), bytes.size(), data);
    if (bData != (!bytes.empty() && bytes.size() <= XPlatform::PersistSteam::kMaxTitleBytes))
        std::abort();
    if (bData && (data.GetTailSize() != bytes.size() + 1 || data[static_cast<uint32_t>(bytes.size())] != '\0' ||
                  std::memcmp(data.Begin(), bytes.data(), bytes.size()) != 0))
        std::abort();
    return 0;
}
