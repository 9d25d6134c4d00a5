// Shared set-up of the visual landscape's tests: a landscape built as the
// gameplay landscape builds it, and its maps filled.
#pragma once

#include <memory>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"

inline std::unique_ptr<Landscape3D> MakeBuiltLandscape(bool bFort = false)
{
    auto p = std::make_unique<Landscape3D>();
    p->SetWorldPerPixel(0.5f);
    p->Build(768.0f, 384.0f, 150.0f, bFort);
    return p;
}

// A front map value whose land stands in front of the back layer (137 of
// the 150 units; the back layer is at 120): land the program draws. Land
// behind the back layer is the generator's crust, drawn only where
// scorched, and its triangles are left out of the drawn lists.
constexpr uint16_t kDrawnLand = 30000;

// Land in every section: a section all of air is never drawn, so the tests
// of what is drawn give the whole world land first.
inline void FillWithLand(Landscape3D& rLand)
{
    std::vector<uint16_t> front(static_cast<size_t>(Landscape3D::kMapWidth) * Landscape3D::kMapHeight, kDrawnLand);
    std::vector<uint16_t> back(front.size(), 10000);
    rLand.SetHeightMaps(front.data(), back.data(), Landscape3D::kMapWidth, Landscape3D::kMapHeight);
    rLand.BuildMesh(0, false);
}

// A built landscape with the front map given and a level's back map.
inline std::unique_ptr<Landscape3D> MakeLandscapeWithFront(const std::vector<uint16_t>& front)
{
    auto p = MakeBuiltLandscape();
    std::vector<uint16_t> back(front.size(), 10000);
    p->SetHeightMaps(front.data(), back.data(), Landscape3D::kMapWidth, Landscape3D::kMapHeight);
    return p;
}

// Sizes a single-level image of the format and fills its bytes from the
// seed; false when the format has no layout.
inline bool FillTestImage(XImage* p, uint32_t uFormat, uint32_t uWidth, uint32_t uHeight, uint8_t uSeed)
{
    p->m_uWidth = static_cast<uint16_t>(uWidth);
    p->m_uHeight = static_cast<uint16_t>(uHeight);
    p->m_uMipLevels = 1;
    p->m_eFormat = uFormat;
    if (XImage::AllocateMipLevels(p) != S_OK)
        return false;
    const uint32_t n = p->m_Data.GetCount();
    uint8_t* pData = QorMFGetWritableData<uint8_t>(p, &XImage::m_Data, nullptr, n);
    for (uint32_t i = 0; i < n; ++i)
        pData[i] = static_cast<uint8_t>(i * 7 + uSeed + (i >> 11));
    return true;
}
