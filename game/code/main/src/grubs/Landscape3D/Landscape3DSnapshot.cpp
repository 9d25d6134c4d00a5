// The height-map block of the landscape's snapshot: the front map with its
// carved marks, in 64 x 64 tiles of 24 x 12 values (tile rows outer, tile
// columns, then the tile's rows), each run of 24 values raw in the machine's
// byte order. The back map is not saved: a restore sets it to 2 everywhere.
#include <cstring>

#include "grubs/Landscape3D/Landscape3D.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kTileWidth = Landscape3D::kMapWidth / Landscape3D::kSnapshotTilesX;   // 24
constexpr int32_t kTileHeight = Landscape3D::kMapHeight / Landscape3D::kSnapshotTilesY; // 12
constexpr uint32_t kRunBytes = kTileWidth * 2;
static_assert(Landscape3D::kMapWidth % Landscape3D::kSnapshotTilesX == 0, "(m_nAXxktd2 % kSectionsX) == 0");
static_assert(Landscape3D::kMapHeight % Landscape3D::kSnapshotTilesY == 0, "(m_nAYxktd2 % kSectionsY) == 0");

// Calls f(run number, first map value of the run) for every run in order.
template <class F>
void ForEachRun(F&& f)
{
    uint32_t i = 0;
    for (int32_t ty = 0; ty < Landscape3D::kSnapshotTilesY; ++ty)
        for (int32_t tx = 0; tx < Landscape3D::kSnapshotTilesX; ++tx)
            for (int32_t r = 0; r < kTileHeight; ++r)
                f(i++, static_cast<size_t>(kTileHeight * ty + r) * Landscape3D::kMapWidth + kTileWidth * tx);
}
} // namespace

void Landscape3D::SaveSnapshot(uint8_t* pBuffer, uint32_t uSize) const
{
    // A buffer of another size gets nothing: a partial block is worse than none.
    if (!QOR_CHECK(uSize == m_HeightMapMemSize, "(BufferSize==m_HeightMapMemSize) && \"Snapshot buffer isn't the right size\""))
        return;
    if (!pBuffer || !HasMaps())
        return;
    const uint16_t* pFront = m_pFront.get();
    uint32_t nRuns = 0;
    ForEachRun([&](uint32_t i, size_t nFirst) {
        std::memcpy(pBuffer + i * kRunBytes, pFront + nFirst, kRunBytes);
        nRuns = i + 1;
    });
    QOR_CHECK(nRuns * kRunBytes == uSize, "i*nSectionWidth*2 == BufferSize");
}

void Landscape3D::RestoreSnapshot(const uint8_t* pBuffer, uint32_t uSize)
{
    if (!QOR_CHECK(uSize == m_HeightMapMemSize, "(BufferSize==m_HeightMapMemSize) && \"Restore buffer isn't the right size\""))
        return;
    if (!pBuffer || !HasMaps())
        return;
    uint16_t* pFront = m_pFront.get();
    uint16_t* pBack = m_pBack.get();
    uint32_t nRuns = 0;
    ForEachRun([&](uint32_t i, size_t nFirst) {
        std::memcpy(pFront + nFirst, pBuffer + i * kRunBytes, kRunBytes);
        for (int32_t k = 0; k < kTileWidth; ++k)
            pBack[nFirst + k] = 2;
        nRuns = i + 1;
    });
    QOR_CHECK(nRuns * kRunBytes == uSize, "i*nSectionWidth*2 == BufferSize");
    BuildMesh(0, true);
    RebuildRegion(0, 0, 768, 384, nullptr);
}
