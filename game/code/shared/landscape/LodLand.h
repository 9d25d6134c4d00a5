// What the gameplay landscape asks of the visual landscape (the front and
// back height maps drawn in 3-D). The visual landscape lives above this
// library, so the facade reaches it through this interface: the game's
// visual landscape implements it and installs a factory; with none
// installed no visual landscape is created, g_pLodLand stays null and every
// call the facade would forward does nothing, so the collision map works
// and is tested on its own.
#pragma once

#include <cstdint>

class SpanArray;

// A position in height-map pixels (x right, y up from the bottom row).
struct LandPoint
{
    float x;
    float y;
    float z;
};

class ILodLand
{
public:
    virtual ~ILodLand() = default;

    // World units per height-map pixel.
    virtual void SetWorldPerPixel(float fWorldPerPixel) = 0;
    // Sizes the maps for a world of the given size; bFort for fort rounds.
    virtual void Build(float fWidth, float fHeight, float fDepth, bool bFort) = 0;

    // Carving, in height-map pixels (radii in world units).
    virtual void CarveCrater(const LandPoint& rPosition, float fWorldRadius, const SpanArray* pSpans) = 0;
    virtual void CarveDisc(const LandPoint& rPosition, float fWorldRadius) = 0;
    // Adds the mound to the span array (committed) and to the front map;
    // rows in span-array orientation.
    virtual void AddMound(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SpanArray* pSpans) = 0;
    virtual void RecessColumn(int32_t x, int32_t y0, int32_t y1) = 0;

    // The height-map block of the landscape's snapshot.
    virtual uint32_t GetHeightMapMemSize() const = 0;
    virtual void SaveSnapshot(uint8_t* pBuffer, uint32_t uSize) const = 0;
    virtual void RestoreSnapshot(const uint8_t* pBuffer, uint32_t uSize) = 0;

    // The maps: width x height 16-bit values each, bottom row first.
    virtual uint16_t* GetFrontMap() = 0;
    virtual uint16_t* GetBackMap() = 0;
    virtual uint32_t GetMapWidth() const = 0;
    virtual uint32_t GetMapHeight() const = 0;
    virtual float GetFrontLayerValue() const = 0;
    virtual float GetBackLayerValue() const = 0;
    // Mesh and information-image rebuilds after the maps were rewritten
    // (layer 0 front, 1 back; the region in world units, ends exclusive).
    virtual void BuildMesh(uint32_t uLayer, bool bSmooth) = 0;
    virtual void RebuildRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SpanArray* pSpans) = 0;
};

// The visual landscape of the current landscape, or null.
extern ILodLand* g_pLodLand;

// Makes a new visual landscape; installed by the game's visual landscape.
using LodLandFactory = ILodLand* (*)();
void SetLodLandFactory(LodLandFactory pfnFactory);
LodLandFactory GetLodLandFactory();
