// Feeds arbitrary bytes to the kept-replays reader. A refused file must
// leave the kept set as it was; a file that loads is saved again and must
// load back to the same bytes, and each of its segments is played back
// (its snapshot restored, its input fed step by step) on a small game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzGame.h"
#include "support/CaptureStream.h"
#include "xbase/XMemStorage.h"

namespace
{
std::string Saved(ReplayMan* pReplay)
{
    CaptureStream out;
    if (pReplay->SaveKeptReplays(&out) != S_OK)
        std::abort();
    return out.Text();
}

HRESULT Load(ReplayMan* pReplay, const void* pData, size_t nSize)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    HRESULT hr = pReplay->LoadKeptReplays(pStream);
    pStream->Release();
    return hr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzGame& game = FuzzGame::Get();
    ReplayMan* pReplay = game.m_pReplay;
    pReplay->GetKeptSet().Clear();
    if (Load(pReplay, pData, nSize) != S_OK)
    {
        if (pReplay->GetKeptSet().GetCount() != 0)
            std::abort();
        return 0;
    }
    const std::string first = Saved(pReplay);
    pReplay->GetKeptSet().Clear();
    if (Load(pReplay, first.data(), first.size()) != S_OK || Saved(pReplay) != first)
        std::abort();
    while (pReplay->GetKeptSet().GetCount() > 0)
    {
        // Ids come from the file: the first segment takes a kept id, which
        // names it (it comes first among equal ids).
        pReplay->GetKeptSet().GetAt(0)->m_Id = ReplayMan::kFirstKept;
        if (pReplay->MoveReplay(ReplayMan::kFirstKept, 0) != S_OK)
            std::abort();
        if (pReplay->Start(ReplayMan::kMode_Playback) == S_OK)
        {
            for (int i = 0; i < 16; ++i)
                game.Step();
            pReplay->Stop();
        }
    }
    return 0;
}
