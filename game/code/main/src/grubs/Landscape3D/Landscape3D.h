// The visual landscape: two 1536 x 768 maps of 16-bit heights laid over the
// collision map. For every pixel the front map says how far towards the
// viewer the land surface comes and the back map where its back face lies.
// Row 0 of a map is the bottom row of the landscape; bits 0-14 hold the
// height and bit 15 of a front value marks a pixel carved by a crater.
//
// The gameplay landscape creates one per landscape (g_pLodLand), hands it
// the level, fort or generated maps and forwards every change of the terrain
// to it. Changes only mark the touched sections dirty; Update does one unit
// of rebuild work per frame, so a crater's cost is spread over frames while
// the collision map is already final.
//
// The maps are drawn as 12 x 6 section meshes of 65 x 65 vertices
// (Landscape3DMesh.cpp) with a per-texel information image of normals,
// indestructible coverage and scorch (Landscape3DImage.cpp); Build sets up
// the scene objects that carry them to the renderer
// (Landscape3DRender.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "landscape/LodLand.h"
#include "xbase/XTypes.h"

class BaseLandscape;
class SpanArray;
class IXCamera;
class IXResourceInstance;
class XActionBase;
class XCustomInstance;
class XGroup;
class XImage;
class XOglTextureMap;
class XPsGeoBatch;
class XPsGeoSet;
class XPsMultiShape;
class XPsShaderInstance;
class XPsTextureReference;
class XPsVertexDataSet;
class XSceneFunc;
class XUniformVector4f;


class Landscape3D : public ILodLand
{
public:
    static constexpr int32_t kMapWidth = 1536;   // m_nAXxktd2
    static constexpr int32_t kMapHeight = 768;   // m_nAYxktd2
    static constexpr int32_t kSectionsX = 12;
    static constexpr int32_t kSectionsY = 6;
    static constexpr int32_t kSectionPixels = 128;
    static constexpr uint16_t kMaxHeightValue = 32766;
    static constexpr uint32_t kHeightMapMemSize = kMapWidth * kMapHeight * 2;
    // The tiling of the snapshot block.
    static constexpr int32_t kSnapshotTilesX = 64;
    static constexpr int32_t kSnapshotTilesY = 64;
    // Height values with a meaning of their own.
    static constexpr uint16_t kLevelBackValue = 10000;
    static constexpr uint16_t kEditedBackValue = 19837;
    static constexpr uint16_t kClearedBackValue = 19789;
    static constexpr uint16_t kFilledBackValue = 27766;
    // Section meshes: 65 x 65 vertices of four 16-bit values {x, y, zf, zb},
    // each the world value x 32.
    static constexpr int32_t kSectionSide = 65;
    static constexpr int32_t kSectionVertices = kSectionSide * kSectionSide;
    static constexpr int32_t kSectionCount = kSectionsX * kSectionsY;
    static constexpr float kFixedScale = 32.0f;
    // The information image: one texel per world unit, transposed (row x,
    // column y), four bytes each.
    static constexpr int32_t kImageRows = 768;
    static constexpr int32_t kImageColumns = 384;

    enum DrawMode
    {
        kDraw_AddLand = 0,
        kDraw_AddBackground = 1,
        kDraw_PushBack = 2,
        kDraw_Erase = 3,
    };

    struct Section
    {
        int32_t sx;
        int32_t sy;
        bool operator==(const Section& o) const { return sx == o.sx && sy == o.sy; }
    };

    Landscape3D();
    ~Landscape3D() override;
    Landscape3D(const Landscape3D&) = delete;
    Landscape3D& operator=(const Landscape3D&) = delete;
    // The live instance, or null.
    static Landscape3D* GetSelf() { return ms_pSelf; }
    // Makes the gameplay landscape create this class as its visual landscape.
    static void InstallFactory();

    // A vertex of the section meshes, in world units.
    struct Vertex
    {
        float x;
        float y;
        float zf;
        float zb;
    };

    // The level-0 index strip every section draws with: one triangle strip
    // over the 65 x 65 vertices of a section (index k x 65 + l), row pair by
    // row pair, each cell split along its shorter diagonal, rows joined by
    // repeated indices so that every triangle keeps its winding. Built once
    // and shared; 8509 indices for 8192 triangles.
    static const std::vector<uint16_t>& GetLevel0Strip();

    // The coarse mesh (detail level 1): every second vertex of every second
    // row of a section, 33 x 33 vertices on a regular grid of 2-unit cells
    // (the rows it keeps are all the staggered ones), drawn with the same
    // kind of strip: 2205 indices for 2048 triangles. A renderer that shades
    // vertices and sets up triangles on the processor spends most of the
    // landscape's time on the full meshes' 590,000 triangles, at any window
    // size; a graphics card draws them for next to nothing, so only a
    // software renderer draws the coarse meshes. A coarse vertex on air
    // takes the highest front depth of the full vertices within one unit:
    // since every triangle with a vertex on land draws (nearly) all of
    // itself, the coarse land covers all the full land, and a ledge one
    // unit thick still shows. It reaches at most one coarse cell beyond it.
    static constexpr int32_t kCoarseSide = 33;
    static constexpr int32_t kCoarseVertices = kCoarseSide * kCoarseSide;
    static const std::vector<uint16_t>& GetLevel1Strip();
    // The triangles of a level's strip over a section's vertices that can
    // draw a pixel, as a triangle list in the strip's order, each with the
    // winding the strip gives it (the joins' empty triangles left out); its
    // index count. Every pass discards what lies less than half a unit in
    // front of the play plane (a fixed-point front depth under
    // kDrawnDepth), and a triangle's depths lie between its vertices', so
    // a triangle whose three vertices are all nearer draws nothing: air,
    // most of a section on the land's edge. The renderer would still shade
    // its vertices and set it up (a software renderer, on the processor),
    // whatever the window's size.
    // The land behind the back layer (the generator's crust about the
    // land, in fixed-point front depths under nBehindDepth) is drawn only
    // where the information image is scorched: a triangle whose three
    // vertices lie there with no scorched texel under it or beside it
    // (those its pixels' reads blend) draws nothing either, yet each of its
    // pixels would be shaded and read the image before being discarded,
    // along the whole outline of the land. Without an image (pInfo null)
    // the crust is kept.
    static constexpr int16_t kDrawnDepth = 16;
    // With pMerged (the coarse strip only), the cells of the blocks it marks
    // are left out of the strip's triangles and each such block is listed
    // as the few large triangles ListBlockTriangles gives it.
    // With pPlain too (kBlockSide x kBlockSide flags, bx + kBlockSide x by),
    // the merged blocks it marks go to pPlainList instead (cleared first).
    static uint32_t ListDrawnTriangles(const std::vector<uint16_t>& strip, const int16_t* pVertices,
                                       std::vector<uint16_t>* pList, const uint8_t* pInfo = nullptr,
                                       float fBehindDepth = 0.0f, const uint8_t* pMerged = nullptr,
                                       const uint8_t* pPlain = nullptr, std::vector<uint16_t>* pPlainList = nullptr);
    // Blocks of the coarse mesh: 2 x 2 coarse cells (4 x 4 units), 16 a
    // section side. A software renderer shades the small triangles of the
    // coarse mesh in blocks of pixels, each such block once for every
    // triangle that touches it, so that inside the land most of the pass
    // shades every pixel several times. Inside the land the picture does
    // not depend on the triangles' size: the colour comes from the land
    // texture and the information image at every pixel, and the depth
    // reaches the land program only through the lip and the back layer,
    // which leave land more than 17 units in front of the back layer alone.
    // A block whose nine vertices all stand that far in front (MergeDepth)
    // on the regular grid (no vertex nudged up at the land's edge) is drawn
    // as two triangles over the same square, the same pixels in the same
    // colours; where a side borders a block drawn as cells, the block is
    // a fan about its middle vertex that takes the side's middle vertex in
    // too, so that both share every edge and no crack opens between them.
    static constexpr int32_t kBlockSide = 16;
    static constexpr int32_t kBlocksX = kSectionsX * kBlockSide;
    static constexpr int32_t kBlocksY = kSectionsY * kBlockSide;
    // The neighbourhood ListDrawnTriangles reads: the section's blocks and
    // one beyond each side, (bx + 1) + kMergedSide x (by + 1); a block
    // outside the world counts as merged (no side to match).
    static constexpr int32_t kMergedSide = kBlockSide + 2;
    static bool BlockMerges(const int16_t* pCoarseVertices, int32_t bx, int32_t by, float fMergeDepth);
    static void ListBlockTriangles(int32_t bx, int32_t by, const uint8_t* pMerged, std::vector<uint16_t>* pList);
    // The fixed-point front depth from which a vertex lies far enough in
    // front of the back layer to be merged.
    float MergeDepth() const;
    bool IsBlockMerged(int32_t bx, int32_t by) const
    {
        return !m_BlockMerged.empty() && m_BlockMerged[static_cast<size_t>(by) * kBlocksX + bx] != 0;
    }
    // Plain blocks: a merged block (bx, by of the whole world) whose pixels'
    // reads of the information image (its texels, their neighbours and
    // those up to eight above, which the crust's reads reach) hold no
    // scorch and no normal long enough for the crust to start. The land
    // program gives such a pixel no grass, rim or burn, only the soil lit
    // by the normal; the plain program ("RenderLodLandPlain") draws that
    // with two reads of the five, so the coarse meshes list these blocks
    // apart and draw them through it. A normal's decoded length stays
    // below the crust's 0.66 by more than a filtered read's rounding.
    static constexpr float kPlainNormal = 0.62f;
    static bool BlockIsPlain(const uint8_t* pInfo, int32_t bx, int32_t by);
    // The least scorch byte that the land program draws behind the back
    // layer (0.2 of the full scale).
    static constexpr uint8_t kDrawnScorch = 51;
    // The fixed-point front depth under which a vertex lies behind the back
    // layer for the land program.
    float BehindDepth() const;
    // Whether this landscape draws the coarse meshes; set before Build (the
    // gameplay landscape's factory follows the light effects detail, which
    // start-up chooses for a software renderer).
    void SetCoarseMeshes(bool bCoarse) { m_bCoarse = bCoarse; }

    // ILodLand.
    void SetWorldPerPixel(float fWorldPerPixel) override { m_fWorldPerPixel = fWorldPerPixel; }
    void Build(float fWidth, float fHeight, float fDepth, bool bFort) override;
    void CarveCrater(const LandPoint& rPosition, float fWorldRadius, const SpanArray* pSpans) override;
    void CarveDisc(const LandPoint& rPosition, float fWorldRadius) override;
    void AddMound(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SpanArray* pSpans) override;
    void RecessColumn(int32_t x, int32_t y0, int32_t y1) override;
    uint32_t GetHeightMapMemSize() const override { return m_HeightMapMemSize; }
    void SaveSnapshot(uint8_t* pBuffer, uint32_t uSize) const override;
    void RestoreSnapshot(const uint8_t* pBuffer, uint32_t uSize) override;
    uint16_t* GetFrontMap() override { return m_pFront.get(); }
    uint16_t* GetBackMap() override { return m_pBack.get(); }
    uint32_t GetMapWidth() const override { return kMapWidth; }
    uint32_t GetMapHeight() const override { return kMapHeight; }
    float GetFrontLayerValue() const override { return m_fFrontLayerValue; }
    float GetBackLayerValue() const override { return m_fBackLayerValue; }
    void BuildMesh(uint32_t uLayer, bool bSmooth) override;
    void RebuildRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SpanArray* pSpans) override;

    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    // The landscape's plane vector, as the landscape editor sets it when it
    // opens and clears a landscape.
    void SetPlaneUniform(float x, float y, float z)
    {
        m_afPlaneUniform[0] = x;
        m_afPlaneUniform[1] = y;
        m_afPlaneUniform[2] = z;
    }
    const float* GetPlaneUniform() const { return m_afPlaneUniform; }
    // The distances at which sections change detail (the last one: never).
    void SetLodDistances(float f0, float f1, float f2)
    {
        m_fLODDistances[0] = f0;
        m_fLODDistances[1] = f1;
        m_fLODDistances[2] = f2;
    }
    const float* GetLodDistances() const { return m_fLODDistances; }
    bool IsVisible() const { return m_bVisible; }
    void SetDepthLayers(float fFront, float fPlay, float fBack);

    // Loading.
    void SetLevelHeightMap(const uint16_t* pData);
    void SetFortHeightMap(uint32_t uRows, uint32_t uWidth, const uint16_t* pData, uint32_t uXOffset);
    // One row of a height file's values (as SetLevelHeightMap takes them)
    // into columns uX0 on of the row; false, with nothing written, for a
    // row or a span outside the map.
    bool SetHeightRow(uint32_t uRow, uint32_t uX0, const uint16_t* pValues, uint32_t nValues);
    void SetHeightMaps(const uint16_t* pFront, const uint16_t* pBack, uint32_t uWidth, uint32_t uHeight);
    void FillFromCollision(const BaseLandscape& rLandscape);
    void ClearHeightMaps();

    // Editor brushes (positions in height-map pixels, rows as the Draw
    // operations state).
    void DrawPoint(float x, float y, int32_t nMode);
    void DrawColumn(int32_t x, int32_t y0, int32_t y1, int32_t nMode);
    void DrawRect(float x, float y, float w, float h, int32_t nMode);

    void MarkSectionDirty(int32_t sy, int32_t sx);
    void MarkAllSectionsDirty();
    // The raw front value at column x, span row y when it is solid land.
    uint16_t GetFrontHeightIfSolid(int32_t x, int32_t y) const;

    // One unit of rebuild work, then the camera constants, the section
    // visibility and the draw lists. Without a main camera the sections
    // are only tested against the water (world y).
    void Update(IXCamera* pMainCamera, IXCamera* pShadowCamera, float fWaterLevel);
    void Update() { Update(nullptr, nullptr, 0.0f); }

    // Section meshes (world vertex grid 768 x 384). Outside the grid the
    // getter gives {x, y, 0, 0} and the setter does nothing.
    void GetVertex(Vertex* pOut, int32_t x, int32_t y) const;
    void SetVertex(int32_t x, int32_t y, const Vertex& v);
    // The stored vertex (l, k) of section (sx, sy): four values.
    const int16_t* GetSectionVertex(int32_t sx, int32_t sy, int32_t l, int32_t k) const
    {
        return m_Sections[sx + kSectionsX * sy].pVertices + 4 * (k * kSectionSide + l);
    }
    // Smoothing of one section (the first of the smoothing list, which it
    // leaves) or, with false, of the whole grid (the list is emptied).
    void SmoothMesh(bool bOneSection);
    void SelectLod(float fCamPosZ);
    int32_t GetCurrentLod() const { return m_nCurrentLod; }
    bool IsSectionMainVisible(int32_t sx, int32_t sy) const { return m_Sections[sx + kSectionsX * sy].bMainVisible; }
    bool IsSectionShadowVisible(int32_t sx, int32_t sy) const
    {
        return m_Sections[sx + kSectionsX * sy].bShadowVisible;
    }
    XPsVertexDataSet* GetSectionVertexData(int32_t sx, int32_t sy) const
    {
        return m_Sections[sx + kSectionsX * sy].pVertexData;
    }
    XPsGeoSet* GetSectionGeoSet(int32_t sx, int32_t sy) const { return m_Sections[sx + kSectionsX * sy].pGeoSet; }
    // The coarse mesh of a section (null unless this landscape draws the
    // coarse meshes): its geometry, and its vertex (L, K) of four values as
    // the last Update left it.
    XPsGeoSet* GetSectionCoarseGeoSet(int32_t sx, int32_t sy) const
    {
        return m_Sections[sx + kSectionsX * sy].pCoarseGeoSet;
    }
    const int16_t* GetCoarseVertex(int32_t sx, int32_t sy, int32_t L, int32_t K) const
    {
        const int16_t* p = m_Sections[sx + kSectionsX * sy].pCoarseVertices;
        return p ? p + 4 * (K * kCoarseSide + L) : nullptr;
    }
    bool DrawsCoarseMeshes() const { return m_bCoarse; }

    // The information image's pixels (768 rows of 384 texels), and the
    // column mask of one pixel column from the span array.
    const uint8_t* GetInformationImage() const { return m_pInfo; }
    const uint8_t* GetInfoTexel(int32_t x, int32_t y) const { return m_pInfo + 4 * (x * kImageColumns + y); }
    XImage* GetInformationXImage() const { return m_pInfoImage; }
    void UpdateColumnMask(int32_t x, const SpanArray* pSpans);

    // Drawing set-up.
    // "CreateLandscapeGeometry": the resource "Landscape" hands over the
    // custom instance whose group receives the two multi-shapes.
    static HRESULT OnCreateLandscapeGeometry(XCustomInstance* pInstance);
    // The per-frame shader constants while visible: the scene script's
    // "UpdateLandscape", which the scene script manager registers.
    static void UpdateShaderConstants();
    // The light vector the smoke effect reads (the rotated light basis'
    // third row), published by UpdateShaderConstants.
    static const float* GetGlobalLightVector();
    void SetLightDirection(float x, float y, float z);
    const float* GetLightDirection() const { return m_afLightDir; }
    void LoadLandscapeTextures();
    void LoadFortTextures();
    void LoadPreviewTextures(const char* pszTheme);
    // Copies the fort block rectangles of the right fort's images into the
    // left fort's: false (nothing copied, reported) when the images are not
    // both DXT5 of the sizes the copy needs.
    static bool CopyFortBlocks(XImage* pDest, XImage* pSource, bool bSideMap);

    IXResourceInstance* GetInstance() const { return m_pInstance; }
    XGroup* GetGroup() const { return m_pGroup; }
    XPsShaderInstance* GetMainShader() const { return m_pMainShader; }
    XPsShaderInstance* GetShadowShader() const { return m_pShadowShader; }
    // The plain blocks' shader and shape (null unless the coarse meshes
    // are drawn), and a section's geometry of them.
    XPsShaderInstance* GetPlainShader() const { return m_pPlainShader; }
    XPsMultiShape* GetPlainShape() const { return m_pPlainShape; }
    XPsGeoSet* GetSectionPlainGeoSet(int32_t sx, int32_t sy) const
    {
        return m_Sections[sx + kSectionsX * sy].pPlainGeoSet;
    }
    XPsMultiShape* GetMainShape() const { return m_pMainShape; }
    XPsMultiShape* GetShadowShape() const { return m_pShadowShape; }
    bool IsFort() const { return m_bFort; }

    // State read by the tests and the drawing code.
    float GetWorldPerPixel() const { return m_fWorldPerPixel; }
    float GetSolidThreshold() const { return m_fSolidThreshold; }
    float GetLayerSpan() const { return m_fLayerSpan; }
    float GetBackLayerDepth() const { return m_fBackLayerDepth; }
    float GetZeroDepth() const { return m_fZeroDepth; }
    const std::vector<Section>& GetHeightDirty() const { return m_HeightDirty; }
    const std::vector<Section>& GetImageDirty() const { return m_ImageDirty; }
    const std::vector<Section>& GetSmoothDirty() const { return m_SmoothDirty; }
    const std::vector<Section>& GetSpareDirty() const { return m_SpareDirty; }
    uint16_t FrontAt(int32_t c, int32_t row) const { return m_pFront[row * kMapWidth + c]; }
    uint16_t BackAt(int32_t c, int32_t row) const { return m_pBack[row * kMapWidth + c]; }

private:
    void StoreFileHeights(size_t nAt, const uint16_t* pValues, size_t nCount);

    struct SectionRecord
    {
        int16_t* pVertices = nullptr;
        // The vertices when no vertex data set could be made.
        std::unique_ptr<int16_t[]> pOwnVertices;
        XPsGeoSet* pGeoSet = nullptr;
        XPsVertexDataSet* pVertexData = nullptr;
        XPsGeoBatch* pMainBatch = nullptr;
        XPsGeoBatch* pShadowBatch = nullptr;
        XUniformVector4f* pScaler = nullptr;
        float afCentre[3] = {0.0f, 0.0f, 0.0f};
        bool bMainVisible = true;
        bool bShadowVisible = true;
        // Read once a frame, before both passes are culled.
        bool bHoldsLand = true;
        // The coarse mesh, when drawn; stale while a full vertex within one
        // unit of it changed since it was last made.
        int16_t* pCoarseVertices = nullptr;
        std::unique_ptr<int16_t[]> pOwnCoarseVertices;
        XPsGeoSet* pCoarseGeoSet = nullptr;
        XPsVertexDataSet* pCoarseVertexData = nullptr;
        bool bCoarseStale = true;
        // The plain blocks of the coarse mesh: their own list over the same
        // vertices, drawn by the plain shader in the main pass and by the
        // shadow shader as any land.
        XPsGeoSet* pPlainGeoSet = nullptr;
        XPsGeoBatch* pPlainBatch = nullptr;
        XPsGeoBatch* pPlainShadowBatch = nullptr;
        uint32_t uPlainTriangles = 0;
        // The drawn level's triangle list, stale while its vertices changed
        // since it was last made; how many triangles it holds (the plain
        // ones included).
        bool bTrianglesStale = true;
        uint32_t uDrawnTriangles = 0;
    };

    void Carve(const LandPoint& rPosition, float fWorldRadius, const SpanArray* pSpans);
    // A brush mode, reported when it is none.
    static bool IsDrawMode(int32_t nMode);
    // One pixel of a point or block brush: true when it changed.
    bool BrushPixel(size_t i, int32_t nMode, bool bPoint);
    // The dirty lists with a flag per section of each, so that marking a
    // section already listed costs no search.
    void AddSection(std::vector<Section>& rList, Section s);
    void PopFront(std::vector<Section>& rList);
    void ClearSections(std::vector<Section>& rList);
    uint8_t* ListedFlags(const std::vector<Section>& rList);
    bool HasMaps() const { return m_pFront && m_pBack; }
    // Rebuild steps of the drawing code.
    void RefreshSectionHeights(const Section& rSection);
    void SmoothSection(const Section& rSection);
    void SmoothRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void ClearInformationImage();
    void MarkInformationImageModified();
    void MarkSectionModified(int32_t sx, int32_t sy);
    int16_t* VertexPtr(int32_t x, int32_t y)
    {
        return m_Sections[x / 64 + kSectionsX * (y / 64)].pVertices + 4 * ((y % 64) * kSectionSide + x % 64);
    }
    // Section storage and scene objects.
    void CreateSections();
    void CreateSectionGeometry(SectionRecord& rRecord);
    void CreateCoarseGeometry(SectionRecord& rRecord);
    // Remakes the stale coarse meshes from the full ones.
    void RefreshCoarseMeshes();
    // Remakes the stale sections' lists of drawn triangles (at the level
    // they are drawn at).
    void RefreshDrawnTriangles();
    void CreateInformationImage();
    void CreateRenderObjects();
    void ReleaseRenderObjects();
    static bool SectionHoldsLand(const SectionRecord& rRecord);
    void CullSections(IXCamera* pCamera, float fWaterLevel, bool bShadow);
    void RebuildDrawLists();
    // Binds a bitmap of the graphical resources to a texture reference;
    // false (reported, reference unchanged) when the bitmap is missing.
    bool BindBitmap(XPsTextureReference* pReference, const char* pszBitmap, bool bReport);
    void UpdateShaderConstantsNow();

    static Landscape3D* ms_pSelf;

    std::unique_ptr<uint16_t[]> m_pFront;
    std::unique_ptr<uint16_t[]> m_pBack;
    uint32_t m_HeightMapMemSize = kHeightMapMemSize;
    float m_fWorldPerPixel = 1.0f;
    float m_afLightAngles[3] = {-0.891f, 0.68f, 0.02f};
    float m_afLightDir[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bFort = false;
    bool m_bCoarse = false;
    int32_t m_nCurrentLod = 0;
    bool m_bLodReported = false;
    SectionRecord m_Sections[kSectionCount];
    // Which blocks of the coarse meshes are merged (kBlocksX x kBlocksY),
    // as the last lists were made; empty without the coarse meshes.
    std::vector<uint8_t> m_BlockMerged;
    // Remakes the merged flags of the stale sections' blocks, making the
    // neighbours of a section whose border blocks changed stale too.
    void RefreshMergedBlocks();
    // The information image's pixels: the image's own when it exists.
    uint8_t* m_pInfo = nullptr;
    std::unique_ptr<uint8_t[]> m_pOwnInfo;

    IXResourceInstance* m_pInstance = nullptr;
    XGroup* m_pGroup = nullptr;
    XImage* m_pInfoImage = nullptr;
    XOglTextureMap* m_pInfoMap = nullptr;
    XPsShaderInstance* m_pMainShader = nullptr;
    XPsShaderInstance* m_pShadowShader = nullptr;
    XPsShaderInstance* m_pPlainShader = nullptr;
    XPsMultiShape* m_pPlainShape = nullptr;
    XPsMultiShape* m_pMainShape = nullptr;
    XPsMultiShape* m_pShadowShape = nullptr;
    XPsTextureReference* m_pMainMap = nullptr;
    XPsTextureReference* m_pSideMap = nullptr;
    XUniformVector4f* m_pUniforms[8] = {};
    float m_fLODDistances[3] = {-1.0f, -1.0f, -1.0f};
    bool m_bVisible = false;
    float m_afPlaneUniform[3] = {};

    float m_fFrontLayer = 0.0f;
    float m_fPlayLayer = 0.0f;
    float m_fBackLayer = 0.0f;
    float m_fLayerSpan = 0.0f;
    float m_fMaxHeight = 0.0f;
    float m_fFrontLayerValue = 0.0f;
    float m_fSolidThreshold = 0.0f;
    float m_fBackLayerValue = 0.0f;
    float m_fZeroDepth = 0.0f;
    float m_fDepth = 150.0f;
    float m_fFrontLayerDepth = 0.0f;
    float m_fPlayLayerDepth = 0.0f;
    float m_fBackLayerDepth = 0.0f;

    std::vector<Section> m_HeightDirty;
    std::vector<Section> m_ImageDirty;
    std::vector<Section> m_SmoothDirty;
    std::vector<Section> m_SpareDirty;
    uint8_t m_abListed[4][kSectionCount] = {};
};
