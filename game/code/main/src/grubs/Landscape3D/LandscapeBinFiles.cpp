#include "grubs/Landscape3D/LandscapeBinFiles.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Storage.h"
#include "xbase/XBoundedReader.h"

namespace
{
constexpr uint32_t kFortWidth = Landscape3D::kMapWidth / 2;
static_assert(LandscapeBin::kLevelBytes == Landscape3D::kHeightMapMemSize, "a level file covers the map");

// The heights of a file of exactly uRows rows of uWidth values, into columns
// uX0 on of the maps; false, with nothing written, for a file of another
// size. A row at a time through the bounded reader, turned to the host's
// order only where that differs: a map holds over a million values, and
// reading them one field at a time into a copy of the whole file cost more
// than the rest of the load.
bool ReadHeights(Landscape3D& rLand, const uint8_t* pData, uint32_t uSize, uint32_t uRows, uint32_t uWidth,
                 uint32_t uX0)
{
    if (!pData || uSize != uRows * uWidth * 2u || !rLand.GetFrontMap() || !rLand.GetBackMap())
        return false;
    XBoundedReader reader(pData, uSize);
    std::array<uint16_t, Landscape3D::kMapWidth> row{};
    for (uint32_t r = 0; r < uRows; ++r)
    {
        if (uWidth > row.size() || !reader.Bytes(row.data(), uWidth * 2u))
            return false;
        if constexpr (std::endian::native != std::endian::little)
            for (uint32_t c = 0; c < uWidth; ++c)
                row[c] = static_cast<uint16_t>((row[c] >> 8) | (row[c] << 8));
        if (!rLand.SetHeightRow(r, uX0, row.data(), uWidth))
            return false;
    }
    return true;
}

// Zeroes the columns [uX0, uX0 + uWidth) of both maps.
void ZeroColumns(Landscape3D& rLand, uint32_t uX0, uint32_t uWidth)
{
    uint16_t* pFront = rLand.GetFrontMap();
    uint16_t* pBack = rLand.GetBackMap();
    if (!pFront || !pBack)
        return;
    for (uint32_t r = 0; r < static_cast<uint32_t>(Landscape3D::kMapHeight); ++r)
    {
        const size_t nAt = static_cast<size_t>(r) * Landscape3D::kMapWidth + uX0;
        std::memset(pFront + nAt, 0, uWidth * sizeof(uint16_t));
        std::memset(pBack + nAt, 0, uWidth * sizeof(uint16_t));
    }
    rLand.MarkAllSectionsDirty();
}
} // namespace

namespace LandscapeBin
{
bool LoadLevelBinData(Landscape3D& rLand, const uint8_t* pData, uint32_t uSize)
{
    if (!ReadHeights(rLand, pData, uSize, Landscape3D::kMapHeight, Landscape3D::kMapWidth, 0))
    {
        QorPrintf("Level bin file of %u bytes, expected %u: the level is left flat\n", uSize, kLevelBytes);
        ZeroColumns(rLand, 0, Landscape3D::kMapWidth);
        return false;
    }
    return true;
}

bool LoadFortBinData(Landscape3D& rLand, const uint8_t* pData, uint32_t uSize, bool bLeft)
{
    const uint32_t uX0 = bLeft ? 0 : kFortWidth;
    if (!ReadHeights(rLand, pData, uSize, Landscape3D::kMapHeight, kFortWidth, uX0))
    {
        QorPrintf("Fort bin file of %u bytes, expected %u: the fort is left flat\n", uSize, kFortBytes);
        ZeroColumns(rLand, uX0, kFortWidth);
        return false;
    }
    return true;
}

bool LoadLevelBinFile(Landscape3D& rLand, const char* pszPath)
{
    std::vector<uint8_t> bytes;
    // One byte over the expected size tells a long file from a right one.
    if (!pszPath || !QorReadWholeFile(pszPath, kLevelBytes + 1, &bytes))
    {
        QorPrintf("Could not load in the level bin file\n");
        ZeroColumns(rLand, 0, Landscape3D::kMapWidth);
        return false;
    }
    return LoadLevelBinData(rLand, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool LoadFortBinFile(Landscape3D& rLand, const char* pszPath, bool bLeft)
{
    std::vector<uint8_t> bytes;
    if (!pszPath || !QorReadWholeFile(pszPath, kFortBytes + 1, &bytes))
    {
        QorPrintf("Could not load in the fort bin file\n");
        ZeroColumns(rLand, bLeft ? 0 : kFortWidth, kFortWidth);
        return false;
    }
    return LoadFortBinData(rLand, bytes.data(), static_cast<uint32_t>(bytes.size()), bLeft);
}

std::vector<uint8_t> EncodeHeights(const uint16_t* pValues, uint32_t nValues)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(nValues) * 2u);
    for (uint32_t i = 0; pValues && i < nValues; ++i)
    {
        bytes[2u * i] = static_cast<uint8_t>(pValues[i] & 0xFF);
        bytes[2u * i + 1] = static_cast<uint8_t>(pValues[i] >> 8);
    }
    return bytes;
}
} // namespace LandscapeBin
