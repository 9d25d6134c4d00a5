// A loaded user landscape's land as the landscape chooser's host sends it
// to the other members of an online session, beside its preview, and the
// member's reader of the preview page.
//
// The land travels as the two span images a user landscape file holds
// (layer 0 the backdrop, layer 1 the land, in the span array's snapshot
// form) and the water: a 32-bit length equal to the whole buffer's, then
// the water tool's block. A member takes the preview ("Data", the
// preview's byte form) and, when the page says so, the land; every buffer
// comes from another machine and is checked whole before anything is
// kept, so that a page either reads whole or changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BaseLandscape;
class PreviewLandData;
class UserLandscapeFile;

namespace PreviewLandPage
{
// The most bytes of water a page carries: the room a user landscape file
// leaves beside its images, which holds every water a file can.
constexpr uint32_t kMaxWaterBytes = 256u << 10;

// The most bytes of land (both images and the water) one page carries. A
// session's page travels whole through its stream's window (64 KB on every
// platform): a larger one would never fit and would hold back every page
// after it, the host's choice included. The rest of the window is the
// preview's and the page's own.
constexpr uint32_t kMaxLandBytes = 56u << 10;
// The land bytes a page would carry for the file (its images, the water
// with its length).
uint32_t CountLandBytes(const UserLandscapeFile& rFile);

// The templates (mask types) a host chooses from.
constexpr uint32_t kMaskTypes = 4;

// The land buffers of a page.
struct Land
{
    std::vector<uint8_t> back;  // "LandDataBack": layer 0
    std::vector<uint8_t> front; // "LandDataFront": layer 1
    std::vector<uint8_t> water; // "WaterData"
};

// The host's side, after a user landscape was loaded into the landscape:
// layer 0 is the file's backdrop (the collision map does not keep it),
// layer 1 the collision map as it stands (the land the round plays on), or
// the file's land image when there is no landscape or its map does not fit
// an image; the water is the file's (compacted first).
void ExportLand(UserLandscapeFile& rFile, const BaseLandscape* pLand, Land* pOut);
// The water buffer of a page: its 32-bit total length, then the block.
void WriteWater(UserLandscapeFile& rFile, std::vector<uint8_t>* pOut);

// A page as the session handed it: each buffer null with 0 bytes when the
// page does not hold it.
struct Bytes
{
    const uint8_t* pData = nullptr;
    uint32_t uData = 0;
    uint8_t uCustomLandChanged = 0;
    const uint8_t* pBack = nullptr;
    uint32_t uBack = 0;
    const uint8_t* pFront = nullptr;
    uint32_t uFront = 0;
    const uint8_t* pWater = nullptr;
    uint32_t uWater = 0;
};

// Reads a member's page. "Data" must be exactly one preview description,
// its template one of kMaskTypes and its quantities below
// LandData::kQuantity_Num;
// "CustomLandChanged" 0 (the preview only) or 1 (a loaded landscape's
// preview with its land): then both images must check as a file's images
// do, and the water's stored length must equal its buffer's and its block
// read to the buffer's end. True: *pPreview takes the preview, and with the
// land *pbLand is set and pLandscape's images and water are replaced (its
// objects stay). False: nothing changes, and the reason is given.
bool Read(const Bytes& page, PreviewLandData* pPreview, UserLandscapeFile* pLandscape, bool* pbLand,
          std::string* pReason);
} // namespace PreviewLandPage
