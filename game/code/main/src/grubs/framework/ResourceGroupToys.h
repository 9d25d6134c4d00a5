// Toy groups: the front end is furnished with toys (scenery meshes, particle
// emitters, cameras, cursor markers and posed grubs). Each toy is a group of
// the front-end or game toy row whose block "Toy" holds a common part, the
// sub-block "ToyPosition" and for most kinds one more sub-block. The readers
// fill a family of records that extend one another; each reader fills the
// record it extends first. Texts point into the group's datum tree.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

struct ToyBaseData
{
    const char* GroupName = nullptr;
    const char* ToyType = nullptr;
    const char* Background = nullptr;
    const char* ProgressRequired = nullptr;
    const char* Tag = nullptr;
};

struct ToyPositionData : ToyBaseData
{
    const char* AttachTo = nullptr;
    const char* Locator = nullptr;
    XVector3f Position = {0.0f, 0.0f, 0.0f};
    XVector3f Scale = {0.0f, 0.0f, 0.0f};
    bool Movable = false;
};

struct ToyCursorData : ToyPositionData
{
    enum CursorKindEnum : uint32_t
    {
        kCursor_Mouse = 0,
        kCursor_Highlight = 1,
    };
    uint32_t CursorKind = kCursor_Mouse;
};

struct ToyMoodData : ToyPositionData
{
    const char* DefaultMoodGID = nullptr;
    const char* LinkedGID = nullptr;
};

struct ToyGrubData : ToyMoodData
{
    const char* GrubGID = nullptr;
    const char* HeadGID = nullptr;
    const char* EyesGID = nullptr;
    const char* MouthGID = nullptr;
    const char* TrinketGID = nullptr;
    bool UseLighting = false;
};

struct ToyCameraData : ToyMoodData
{
    bool IntroCamera = false;
};

struct ToyParticleData : ToyMoodData
{
    const char* ParticleResource = nullptr;
    bool UseLighting = false;
};

struct ToyMeshData : ToyMoodData
{
    const char* MeshResource = nullptr;
    bool UseLighting = false;
    bool DrawLast = false;
    const char* LayerName = nullptr;
    const char* MappedPath = nullptr;
};

// Every operation works on the selected toy row (front-end toys at start).
namespace ResourceGroupToys
{
// Row 10 or 11; any other is reported and stored all the same.
void SelectToyGroup(uint32_t uType);
uint32_t GetSelectedToyGroup();
uint32_t GetToyCount();
HRESULT GetToyName(uint32_t uIndex, const char** ppOut);
HRESULT GetBackground(uint32_t uIndex, const char** ppOut);
HRESULT GetToyType(uint32_t uIndex, const char** ppOut);
HRESULT GetToyTypeByName(const char* pszName, const char** ppOut);
// Toys whose "ToyType" equals the text, case counting.
uint32_t CountToysOfType(const char* pszToyType);

HRESULT GetBaseData(uint32_t uIndex, ToyBaseData* pOut);
HRESULT GetPositionData(uint32_t uIndex, ToyPositionData* pOut);
HRESULT GetCursorData(uint32_t uIndex, ToyCursorData* pOut);
HRESULT GetMoodData(uint32_t uIndex, ToyMoodData* pOut);
HRESULT GetGrubData(uint32_t uIndex, ToyGrubData* pOut);
HRESULT GetCameraData(uint32_t uIndex, ToyCameraData* pOut);
HRESULT GetParticleData(uint32_t uIndex, ToyParticleData* pOut);
HRESULT GetMeshData(uint32_t uIndex, ToyMeshData* pOut);
HRESULT GetGrubToyByName(const char* pszName, ToyGrubData* pOut);
} // namespace ResourceGroupToys
