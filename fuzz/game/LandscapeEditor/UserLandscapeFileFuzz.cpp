// Feeds arbitrary bytes to the reader of user landscape files. A file is
// taken whole or not at all; what is taken writes back to bytes that read
// to the same content, its images load into a span array of at most the
// map's 1,536 columns and 768 rows (one past), and its objects hold values
// the editor can place (grubs each in a slot of their own).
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
    {
        if (pImage->empty())
            continue;
        if (!s_pSpans->ReadSnapshot(pImage->data(), static_cast<uint32_t>(pImage->size())) ||
            s_pSpans->GetNumLines() > 1536)
            std::abort();
        for (uint32_t n = 0; n < s_pSpans->GetNumNodes(); ++n)
            if (s_pSpans->GetNode(n).End() > 768 || s_pSpans->GetNode(n).Start() > s_pSpans->GetNode(n).End())
                std::abort();
    }
    const UserLandscapeData& data = file.GetData();
    uint32_t uGrubsSeen = 0;
    for (uint32_t i = 0; i < data.GetNumObjects(UserLandscapeObject::kType_Grub); ++i)
    {
        const UserLandscapeGrub& rGrub = data.GetGrub(i);
        if (rGrub.GetTeam() > 3 || rGrub.GetSlot() > 3 || (uGrubsSeen & (1u << (rGrub.GetTeam() * 4 + rGrub.GetSlot()))))
            std::abort();
        uGrubsSeen |= 1u << (rGrub.GetTeam() * 4 + rGrub.GetSlot());
    }
    for (uint32_t i = 0; i < data.GetNumObjects(UserLandscapeObject::kType_SentryGun); ++i)
        if (data.GetSentryGun(i).GetAlliance() > 4)
            std::abort();
    for (uint32_t i = 0; i < data.GetNumObjects(UserLandscapeObject::kType_Electromagnet); ++i)
        if (data.GetMagnet(i).GetPolarity() > 1)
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
