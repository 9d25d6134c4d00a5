// Feeds arbitrary bytes to the reader of user landscape files. A file is
// taken whole or not at all; what is taken writes back to bytes that read
// to the same content, and its images load into a span array.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/SpanArray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > UserLandscapeFile::kMaxFileSize)
        return 0;
    UserLandscapeFile file;
    file.SetCavern(true);
    std::string reason;
    if (!file.Read(pData, static_cast<uint32_t>(nSize), &reason))
    {
        if (!file.IsCavern() || file.GetData().CountActiveObjects() != 0 || reason.empty())
            std::abort();
        return 0;
    }
    static std::unique_ptr<SpanArray> s_pSpans = std::make_unique<SpanArray>();
    for (const std::vector<uint8_t>* pImage : {&file.GetBackdropImage(), &file.GetLandImage()})
        if (!pImage->empty() && !s_pSpans->ReadSnapshot(pImage->data(), static_cast<uint32_t>(pImage->size())))
            std::abort();
    std::vector<uint8_t> written;
    file.Write(&written);
    UserLandscapeFile back;
    std::vector<uint8_t> again;
    if (!back.Read(written.data(), static_cast<uint32_t>(written.size()), nullptr))
        std::abort();
    back.Write(&again);
    if (again != written)
        std::abort();
    return 0;
}
