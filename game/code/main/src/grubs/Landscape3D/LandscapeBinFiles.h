// Level and fort height files (".bin"): 16-bit little-endian heights, row by
// row from row 0, no header. A level file holds the whole map (768 rows of
// 1536); a fort file holds one half (768 rows of 768), the left fort for
// columns 0 to 767 and the right one for columns 768 to 1535.
//
// A file is taken only when its size is exactly that of its map. A missing,
// short or long file is reported, the maps it would have filled are left
// zero-filled (front and back), and false is returned so that the land
// generation can fall back to another landscape.
#pragma once

#include <cstdint>
#include <vector>

class Landscape3D;

namespace LandscapeBin
{
constexpr uint32_t kLevelBytes = 1536u * 768u * 2u;
constexpr uint32_t kFortBytes = 768u * 768u * 2u;

// From a file's bytes.
bool LoadLevelBinData(Landscape3D& rLand, const uint8_t* pData, uint32_t uSize);
bool LoadFortBinData(Landscape3D& rLand, const uint8_t* pData, uint32_t uSize, bool bLeft);

// From a file of the default storage.
bool LoadLevelBinFile(Landscape3D& rLand, const char* pszPath);
bool LoadFortBinFile(Landscape3D& rLand, const char* pszPath, bool bLeft);

// The bytes of a height file of the values, in the order given.
std::vector<uint8_t> EncodeHeights(const uint16_t* pValues, uint32_t nValues);
} // namespace LandscapeBin
