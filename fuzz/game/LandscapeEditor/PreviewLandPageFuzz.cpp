// Feeds arbitrary bytes, as the buffers of a landscape chooser's preview
// page from another machine, to the member's page reader. The input is the
// land flag byte, the sizes of the preview, the backdrop and the land (32
// bits each, cut to the bytes left), those buffers, and the water in what
// remains. A page is taken whole or not at all: a refused one changes
// neither the preview nor the landscape and gives its reason; a taken one
// holds exactly one preview description of values the host's buttons make
// and, with its land, images that load into a span array of at most the
// map's 1,536 columns and 768 rows (one past) and water that writes back to
// a block of its own stored length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/LandscapeEditor/PreviewLandPage.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "landscape/SpanArray.h"

namespace
{
struct Input
{
    const uint8_t* p;
    size_t n;
    uint32_t U32()
    {
        uint32_t u = 0;
        for (uint32_t i = 0; i < 4 && n > 0; ++i, ++p, --n)
            u |= static_cast<uint32_t>(*p) << (8 * i);
        return u;
    }
    const uint8_t* Take(uint32_t uWanted, uint32_t* puGot)
    {
        *puGot = uWanted < n ? uWanted : static_cast<uint32_t>(n);
        const uint8_t* pAt = *puGot ? p : nullptr;
        p += *puGot;
        n -= *puGot;
        return pAt;
    }
};

void CheckImage(const std::vector<uint8_t>& rImage)
{
    static std::unique_ptr<SpanArray> s_pSpans = std::make_unique<SpanArray>();
    if (!s_pSpans->ReadSnapshot(rImage.data(), static_cast<uint32_t>(rImage.size())) || s_pSpans->GetNumLines() > 1536)
        std::abort();
    for (uint32_t n = 0; n < s_pSpans->GetNumNodes(); ++n)
        if (s_pSpans->GetNode(n).End() > 768 || s_pSpans->GetNode(n).Start() > s_pSpans->GetNode(n).End())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > 0xFFFFFF)
        return 0;
    Input in{pData + 1, nSize - 1};
    PreviewLandPage::Bytes page;
    page.uCustomLandChanged = pData[0];
    const uint32_t uData = in.U32();
    const uint32_t uBack = in.U32();
    const uint32_t uFront = in.U32();
    page.pData = in.Take(uData, &page.uData);
    page.pBack = in.Take(uBack, &page.uBack);
    page.pFront = in.Take(uFront, &page.uFront);
    page.pWater = in.Take(static_cast<uint32_t>(in.n), &page.uWater);

    PreviewLandData preview;
    preview.SetSeed(12345);
    UserLandscapeFile landscape;
    bool bLand = true;
    std::string reason;
    if (!PreviewLandPage::Read(page, &preview, &landscape, &bLand, &reason))
    {
        if (reason.empty() || preview.GetSeed() != 12345 || preview.IsLoadedLandscape() ||
            !landscape.GetBackdropImage().empty() || !landscape.GetLandImage().empty() ||
            !landscape.GetWater().GetBoxes().empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written;
    preview.Write(&written);
    if (written.size() != page.uData || preview.GetLandType() >= PreviewLandPage::kMaskTypes ||
        preview.GetMinesQuantity() >= LandData::kQuantity_Num ||
        preview.GetMagnetsQuantity() >= LandData::kQuantity_Num)
        std::abort();
    if (!bLand)
    {
        if (page.uCustomLandChanged != 0 || !landscape.GetLandImage().empty())
            std::abort();
        return 0;
    }
    if (page.uCustomLandChanged != 1 || !preview.IsLoadedLandscape())
        std::abort();
    CheckImage(landscape.GetBackdropImage());
    CheckImage(landscape.GetLandImage());
    std::vector<uint8_t> water;
    PreviewLandPage::WriteWater(landscape, &water);
    if (water.size() < 4 || water.size() > page.uWater ||
        (water[0] | water[1] << 8 | water[2] << 16 | static_cast<uint32_t>(water[3]) << 24) != water.size())
        std::abort();
    return 0;
}
