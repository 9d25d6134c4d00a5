// Plays a hostile audit process against the game's side of the shared
// audit views: whenever the game waits for a view it asked for, the input
// decides what the process wrote into it (size and link words, data, and
// scribbles on other views' words), and the game reads its load channel in
// pieces whose sizes the input gives too. Whatever the words say, the reads
// must stay inside the views (AddressSanitizer and the guard around the
// destination catch them) and fail cleanly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grubs/framework/AuditViews.h"

namespace
{
using namespace Audit;

const uint8_t* g_pData = nullptr;
size_t g_nLeft = 0;

uint32_t Take(uint32_t nBytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < nBytes && g_nLeft; ++i, --g_nLeft)
        v |= static_cast<uint32_t>(*g_pData++) << (8 * i);
    return v;
}

// A size word: mostly plausible, sometimes anything.
uint32_t TakeSize()
{
    const uint32_t uKind = Take(1);
    if (uKind < 0xF0)
        return kHeaderBytes + Take(2) % (kViewBytes - kHeaderBytes + 1);
    return Take(4);
}

// The process answers every pending view of the load file.
void Process(uint32_t)
{
    if (!g_nLeft)
        return;
    File& rFile = g_Files[kFile_Load];
    for (uint32_t i = 0; i < kViewCount; ++i)
    {
        View& rView = rFile.GetView(i);
        if (rView.GetLock() != kLock_Pend)
            continue;
        const uint32_t nData = Take(1);
        for (uint32_t k = 0; k < nData && g_nLeft; ++k)
            rView.GetBase()[kHeaderBytes + k] = static_cast<uint8_t>(Take(1));
        rView.SetWord(kSizeOffs, TakeSize());
        const uint32_t uLinkKind = Take(1);
        rView.SetWord(kLinkOffs, uLinkKind < 0x40 ? kNoAddr : rView.GetAddr() + (Take(1) + 1) * kViewBytes);
        if (uLinkKind >= 0xF8)
            rView.SetWord(kLinkOffs, Take(4));
        rView.SetWord(kLockOffs, Take(1) < 0xF8 ? kLock_Done : Take(4));
    }
    // A scribble on another view's size word.
    if (Take(1) >= 0xF0)
        rFile.GetView(Take(1) % kViewCount).SetWord(kSizeOffs, Take(4));
}

void ClearAll()
{
    std::memset(g_ReadViews, 0, sizeof(g_ReadViews));
    std::memset(g_SaveViews, 0, sizeof(g_SaveViews));
    std::memset(g_ActiveChannels, 0, sizeof(g_ActiveChannels));
    g_bEnded = false;
    for (uint32_t i = 0; i < kViewCount; ++i)
        g_Files[kFile_Load].GetView(i).Clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!g_Files[kFile_Load].IsOpen())
    {
        const std::string name = "/Audit_Fuzz-" + std::to_string(getpid()) + "-load";
        if (XFAILED(g_Files[kFile_Load].Open(name.c_str())))
            std::abort();
        SetSleepHook(Process);
    }
    g_pData = pData;
    g_nLeft = nSize;
    std::memset(g_ActiveChannels, 1, sizeof(g_ActiveChannels));

    View* pFirst = ClaimReadView(kFile_Load, 0);
    if (pFirst && XSUCCEEDED(pFirst->Wait()))
    {
        g_ReadViews[kFile_Load][0][0] = pFirst;
        const uint32_t uLink = pFirst->GetLink();
        if (uLink == kNoAddr || (g_ReadViews[kFile_Load][0][1] = ClaimReadView(kFile_Load, uLink)))
        {
            std::vector<uint8_t> buffer;
            while (g_nLeft)
            {
                const uint32_t nCount = Take(2) % 4096 + 1;
                // Guard bytes after the destination.
                buffer.assign(nCount + 16, 0xA5);
                if (XFAILED(ReadChannel(0, kFile_Load, buffer.data(), nCount)))
                    break;
                for (uint32_t i = nCount; i < nCount + 16; ++i)
                    if (buffer[i] != 0xA5)
                        __builtin_trap();
            }
        }
    }
    ClearAll();
    return 0;
}
