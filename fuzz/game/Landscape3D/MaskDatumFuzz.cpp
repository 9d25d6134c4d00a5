// Feeds arbitrary datum text to the landscape mask reader and rasterises
// what it read into a small image. Whatever the text, the record stays
// inside its fixed arrays with its points inside the mask, and the
// rasteriser stays inside the image and its queue; no datum node outlives
// the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../script/KeepDatumPool.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/MaskShape.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static MaskShapeRasteriser* s_pRasteriser = new MaskShapeRasteriser;
    static MaskImage* s_pImage = [] {
        auto* p = new MaskImage;
        p->Allocate(128, 64);
        return p;
    }();
    static TaskManager* s_pTasks = [] {
        auto* p = static_cast<TaskManager*>(TaskManager::QorCreate());
        p->AddRef();
        return p;
    }();
    KeepDatumPool();
    if (nSize > 65536 || !s_pTasks)
        return 0;
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    Script::Datum::Init();
    Script::Datum* pRoot = Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz");
    RandomLandscapeMask mask;
    mask.Read(pRoot);
    if (pRoot)
        pRoot->Release();
    if (Script::Datum::GetLiveCount() != 0)
        std::abort();
    Script::Datum::Term();
    if (mask.GetNumShapes() > RandomLandscapeMask::kMaxShapes ||
        mask.GetNumWaterPoints() > RandomLandscapeMask::kMaxWaterPoints)
        std::abort();
    for (uint32_t s = 0; s < mask.GetNumShapes(); ++s)
    {
        if (mask.GetShapeNumPoints(s) > RandomLandscapeMask::kMaxShapePoints)
            std::abort();
        for (uint32_t p = 0; p < mask.GetShapeNumPoints(s); ++p)
        {
            uint32_t x = 0, y = 0, rx = 0, ry = 0;
            mask.GetPoint(s, p, &x, &y, &rx, &ry);
            if (x >= RandomLandscapeMask::kMaskWidth || y >= RandomLandscapeMask::kMaskHeight ||
                x + rx >= RandomLandscapeMask::kMaskWidth || y + ry >= RandomLandscapeMask::kMaskHeight)
                std::abort();
        }
    }
    QorSeedLogicRand(static_cast<uint32_t>(nSize));
    s_pRasteriser->Generate(mask, *s_pImage);
    return 0;
}
