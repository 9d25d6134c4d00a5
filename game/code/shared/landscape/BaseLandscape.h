// The gameplay landscape: the collision map and its per-step copy, the map's
// size in pixels and world units and the one conversion between them, the
// indestructible and solid-outside flags, craters, mounds and column cuts
// (kept in step with the visual landscape, g_pLodLand), the crater records
// the computer player reads, and the questions gameplay asks in world units.
//
// World x grows to the right and world y upward; pixel columns grow to the
// right and pixel rows downward. A world point (x, y) is column
// trunc(floor(x * ppx + 0.5)) and row MaxY - trunc(floor(y * ppy + 0.5));
// a world length is trunc(length * pp) pixels. Every world query goes
// through these conversions. Coordinates that are not finite or lie far
// outside (a physics blow-up) are clamped first and so read as outside the
// map.
//
// There is one landscape at a time; the landscape service embeds it. The
// object holds two span arrays of about 1.4 MB each: make it on the heap.
#pragma once

#include <cstdint>
#include <memory>

#include "landscape/SpanArray.h"

class ILodLand;

// Set whenever the terrain or data derived from it changes; cleared by the
// readers that rebuild what they derive from the landscape.
extern bool g_bLandscapeChanged;
// Set with it; only the smoke fluid's obstruction map clears it, so the
// other readers of the change flag cannot swallow a rebuild.
extern bool g_bObstructionMapDirty;

struct LandVector
{
    float x;
    float y;
    float z;
};

class BaseLandscape
{
public:
    static constexpr uint32_t kLandFlag_Indestructible = 1u << 0;
    static constexpr uint32_t kLandFlag_SolidOutside = 1u << 1;
    static constexpr uint32_t kMaxCraterRecords = 299;
    static constexpr int32_t kDefaultWidth = 1536;
    static constexpr int32_t kDefaultHeight = 768;

    struct CraterRecord
    {
        float x;
        float y;
        float radius;
    };

    BaseLandscape();
    virtual ~BaseLandscape();
    BaseLandscape(const BaseLandscape&) = delete;
    BaseLandscape& operator=(const BaseLandscape&) = delete;
    // The live landscape, or null.
    static BaseLandscape* GetInstance() { return ms_pInstance; }

    // Lifecycle.
    void SetDefaultSize();
    void BuildNormalGrid();
    void InitLandscape(bool bSpecial);
    void CreateLodLand(float fScale, bool bSpecial);
    void SetScale(float fScale) { m_fScale = fScale; }
    void SetSolidOutside(bool bSolid);
    void SetIndestructible(bool bIndestructible);
    SpanArray& GetCollisionMap() { return m_Collision; }
    const SpanArray& GetCollisionMap() const { return m_Collision; }
    const SpanArray& GetStepCopy() const { return m_StepCopy; }

    // Carving (world units unless stated).
    void CutCrater(float x, float y, float fRadius);
    void CutCraterForced(float x, float y, float fRadius);
    void AddMound(float x, float y, float w, float h);
    // Land added under or around a grub being placed: a disc, or a
    // rectangle (height by width) centred at the point; the visual
    // landscape is raised over the land added.
    void AddCircle(float x, float y, float fRadius);
    void AddLedge(float x, float y, float fHeight, float fWidth);
    void SetColumnRange(bool bRemove, int32_t x, int32_t yStart, int32_t yEnd);
    void RemoveColumnRange(int32_t x, int32_t yStart, int32_t yEnd);
    void SetElementRange(int32_t x, int32_t yStart, int32_t yEnd, bool bIndestructible);
    // Removes rows a to b of one pixel column (clamped to the map) from the
    // collision map and the visual landscape's column.
    void CutColumn(int32_t x, int32_t a, int32_t b);

    // Crater records for the computer player.
    void RecordCrater(float x, float y, float fRadius);
    const CraterRecord* GetCraterRecords(uint32_t* pnCount);
    void ClearCraterRecordsIfRead();
    uint32_t GetCraterCount() const { return m_nCraters; }

    // Refreshes the per-step copy (the landscape service, every logical step).
    void UpdateStepCopy();

    // The landscape's snapshot: the height-map block, then the collision map.
    uint32_t GetSnapshotSize() const;
    // The bytes written, 0 when the buffer cannot hold the snapshot.
    uint32_t SaveSnapshot(uint8_t* pBuffer, uint32_t uSize) const;
    // True when the collision map was read.
    bool LoadSnapshot(const uint8_t* pBuffer, uint32_t uSize);
    uint32_t WriteCollisionSnapshot(uint8_t* pBuffer, uint32_t uSize) const;
    bool LoadCollisionSnapshot(const uint8_t* pBuffer, uint32_t uSize);

    // The collision map and the visual landscape's height maps.
    void RebuildCollisionFromMap();
    uint32_t EncodeCollisionFromMaps(uint8_t* pBuffer, uint32_t uSize) const;
    // The same through the caller's span array, which ends up holding the
    // backdrop (the editor keeps one for a session, so that taking an undo
    // step allocates nothing).
    uint32_t EncodeCollisionFromMaps(SpanArray* pScratch, uint8_t* pBuffer, uint32_t uSize) const;
    // Without the rebuild the caller rebuilds the meshes once when it has
    // written all it writes (RebuildMeshes).
    void WriteCollisionToMaps(bool bRaise, bool bRebuild = true);
    void RebuildMeshes();
    void Rebuild3DFromCollision();
    uint16_t GetMapValue(int32_t x, int32_t y) const;
    void SetMapValue(int32_t x, int32_t y, uint16_t uValue);
    uint16_t GetBackLayerValue() const;

    // Conversions.
    int32_t WorldToPixelX(float x) const;
    int32_t WorldToPixelY(float y) const;
    int32_t WorldToPixelLength(float fLength, float fPixelsPerWorld) const;
    float PixelToWorldX(int32_t c) const { return static_cast<float>(c) * m_fWorldPerPixelX; }
    float PixelToWorldY(int32_t r) const { return static_cast<float>(m_MaxY - r) * m_fWorldPerPixelY; }
    bool IsSolidOutside() const { return (m_Flags & kLandFlag_SolidOutside) != 0; }
    bool IsIndestructible() const { return (m_Flags & kLandFlag_Indestructible) != 0; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    float GetWorldWidth() const { return m_fWorldWidth; }
    float GetWorldHeight() const { return m_fWorldHeight; }
    float GetWorldPerPixelX() const { return m_fWorldPerPixelX; }
    float GetWorldPerPixelY() const { return m_fWorldPerPixelY; }
    const int32_t* GetNormalGrid() const { return m_pNormalGrid.get(); }

    // World queries.
    bool IsPointSolid(float x, float y) const;
    bool IsSolidPixel(int32_t c, int32_t r) const;
    bool TestElementAt(float x, float y) const;
    bool IsIndestructiblePixel(int32_t c, int32_t r) const;
    bool IsColumnEmptyOrFull(float fColumn) const;
    bool IsColumnClear(int32_t nColumn) const { return IsColumnEmptyOrFull(static_cast<float>(nColumn)); }
    float FirstSolidBelow(float x, float y, float fLength) const;
    float FirstFreeBelow(float x, float y, float fLength) const;
    float FirstFreeAbove(float x, float y, float fLength) const;
    float FirstSolidAbove(float x, float y, float fLength) const;
    float FindSurface(float x, float y, float fLength) const;
    float GetHeadroom(float x, float y, float fLength) const;
    float GetSolidDepth(float x, float yTop, float y) const;
    bool IsRectClear(float x, float y, float hw, float hh) const;
    bool IsRectSolid(float x, float y, float hw, float hh) const;
    bool IsCircleClear(float x, float y, float fRadius) const;
    // No land in the disc, the radius rounded to whole pixels; a disc of
    // less than one pixel is always clear.
    bool IsDiscClear(float x, float y, float fRadius) const;
    void GetNormal(LandVector* pNormal, float x, float y, float dx, float dy, bool* pbDegenerate) const;
    bool LineHit(const LandVector& rFrom, LandVector* pTo) const;

    // The computer player's grid of 32 x 16-pixel collision chunks.
    uint32_t WorldXToChunkColumn(float x) const;
    uint32_t WorldYToChunkRow(float y) const;
    float ChunkRowToWorldY(uint32_t r) const;
    float ChunkColumnToWorldX(uint32_t c) const;
    int32_t GetChunkIndex(int32_t cx, int32_t cy) const;
    uint32_t GetChunkRows() const { return m_ChunkRows; }
    uint32_t GetChunkColumns() const { return m_ChunkColumns; }

private:
    enum class Ray
    {
        SolidDown,
        FreeDown,
        FreeUp,
        SolidUp,
    };
    float VerticalRay(float x, float y, float fLength, Ray eRay) const;
    // Column and row tests against the map.
    bool IsColumnInside(int32_t c) const { return c >= 0 && c < m_Width; }
    bool IsRowInside(int32_t r) const { return r >= 0 && r < m_Height; }
    void RebuildMeshesAfterMapWrite();
    // Raises the visual landscape's front map over the land of the pixel
    // rectangle and rebuilds its meshes there.
    void RaiseMapsOver(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    static BaseLandscape* ms_pInstance;

    uint32_t m_nCraters = 0;
    CraterRecord m_aCraters[kMaxCraterRecords];
    bool m_bCratersRead = false;
    float m_fWorldWidth = 0.0f;
    float m_fWorldHeight = 0.0f;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MaxY = 0;
    float m_fWorldPerPixelX = 0.0f;
    float m_fWorldPerPixelY = 0.0f;
    float m_fScale = 1.0f;
    float m_fPixelsPerWorldX = 0.0f;
    float m_fPixelsPerWorldY = 0.0f;
    uint32_t m_ChunkColumns = 0;
    uint32_t m_ChunkRows = 0;
    uint32_t m_Flags = 0;
    std::unique_ptr<int32_t[]> m_pNormalGrid;
    SpanArray m_Collision;
    SpanArray m_StepCopy;
};
