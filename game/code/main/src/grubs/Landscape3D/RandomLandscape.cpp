/*
 * Builds the playable landscape as a chain of stages, advanced by LogicalUpdate according to
 * m_eStage. A new land starts as a mask image that is turned into the collision span array, while
 * a loaded level starts at the span array, normally read from disk. Both paths then fill a front
 * and a back height map, texture the edges and, unless crust is off, blur a low-resolution map and
 * use it to shape the heights. Finalise passes the maps to the 3D landscape, releases them and may
 * request water. The maps, the work image and the levels from ComputeLevels are shared state, so
 * the stages depend on running in order.
 */
#include "grubs/Landscape3D/RandomLandscape.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/Landscape3D/EdgeSpanArray.h"
#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
RandomLandscapeHooks g_DefaultHooks;
RandomLandscapeHooks* g_pHooks = &g_DefaultHooks;

// Rounds a double result to float at a chosen point. The arithmetic below runs in double and is
// narrowed through this at each named intermediate, so removing a call or merging two expressions
// can change the last bits and with them the generated land.
float F(double v)
{
    return static_cast<float>(v);
}

BaseLandscape* Facade()
{
    return BaseLandscape::GetInstance();
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(RandomLandscape, Service, XServiceClass, &CLSID_RandomLandscape, &g_GameUnit)

RandomLandscape* RandomLandscape::c_pTheInstance = nullptr;

// The landscape service asks the generator whether it is busy.
bool LandscapeManHooks::DefaultIsLandscapeGeneratorBusy()
{
    return RandomLandscape::IsGeneratorBusy();
}

bool RandomLandscapeHooks::IsInGameTimePaused()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsInGameTimePaused();
}

// Null names from the theme become empty strings, since assigning a null pointer to a std::string
// is undefined.
void RandomLandscapeHooks::GetThemeEdgeFiles(std::string* pstrFolder, std::string* pstrName)
{
    const char* pszFolder = ThemeMan::GetCrustMappedPath();
    const char* pszName = ThemeMan::GetThemeName();
    *pstrFolder = pszFolder ? pszFolder : "";
    *pstrName = pszName ? pszName : "";
}

// Passing null restores the default hooks, so g_pHooks is never null and callers use it unchecked.
// The caller keeps ownership and must keep the object alive until it is replaced here.
void RandomLandscape::SetHooks(RandomLandscapeHooks* pHooks)
{
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

RandomLandscapeHooks* RandomLandscape::GetHooks()
{
    return g_pHooks;
}

// Without an instance the generator counts as not busy, so this may be called before the task is
// created or after it is destroyed.
bool RandomLandscape::IsGeneratorBusy()
{
    return c_pTheInstance && !c_pTheInstance->IsIdle();
}

RandomLandscape::RandomLandscape()
    : m_pRasteriser(std::make_unique<MaskShapeRasteriser>()),
      m_LowResMap(new uint8_t[kLowResMapWidth * kLowResMapHeight]())
{
    // The first instance keeps the static pointer. A second one is reported and does not replace
    // it, and the destructor clears the pointer only for the instance that holds it.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    m_Mask.Clear();
}

RandomLandscape::~RandomLandscape()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// On birth the base class goes first and a failure there is returned before any state is reset. On
// death the order is reversed: the buffers and the camera request are given up before the base
// class handles the message.
HRESULT RandomLandscape::HandleMessage(Message* pMsg)
{
    if (pMsg && pMsg->GetMsgId() == kMsgTaskBirth)
    {
        HRESULT hr = Service::HandleMessage(pMsg);
        if (XFAILED(hr))
            return hr;
        Reset();
        return S_OK;
    }
    if (pMsg && pMsg->GetMsgId() == kMsgTaskDeath)
        ReleaseResources();
    return Service::HandleMessage(pMsg);
}

// Returns the stage, sizes and flags to their starting values. Buffers are not touched here;
// ReleaseResources frees those.
void RandomLandscape::Reset()
{
    m_eStage = kStage_Invalid;
    m_uFilterPass = 0;
    m_LandWidth = m_LandHeight = 0;
    m_MaskWidth = m_MaskHeight = 0;
    m_uFlags = 0;
    m_tCamReqId = kInvalidCameraRequestId;
    m_pRasteriser->Reset();
}

void RandomLandscape::ReleaseResources()
{
    m_pFront.reset();
    m_pBack.reset();
    m_pEdgeSpanArray.reset();
    m_pCrustSpanArray.reset();
    m_Workspace.Free();
    m_MaskData.Free();
    // The id is invalidated after the withdrawal, so a repeated call does not withdraw the same
    // request twice.
    if (m_tCamReqId != kInvalidCameraRequestId)
    {
        g_pHooks->WithdrawCameraRequest(m_tCamReqId);
        m_tCamReqId = kInvalidCameraRequestId;
    }
}

// Chooses the entry stage and runs the first update at once. A loaded level skips the mask stage,
// so its land size has to come from the facade here; for a new land GenerateMask sets the size.
// The pointer is stored, not copied, so pLandData must stay valid until Finalise has used it.
void RandomLandscape::Start(const LandData* pLandData, bool bNoCrust)
{
    m_pLandData = pLandData;
    if (bNoCrust)
        m_uFlags |= kFlag_NoCrust;
    else
        m_uFlags &= ~kFlag_NoCrust;
    // The line ends here: the trace line printed next would otherwise run
    // on after the number and hide where one ends and the other starts.
    QorPrintf("\nSeed = %d\n", pLandData ? static_cast<int32_t>(pLandData->GetSeed()) : 0);
    if (m_bIsLoadingLevel)
    {
        m_eStage = kStage_CreateSpanArray;
        const BaseLandscape* pFacade = Facade();
        m_LandWidth = pFacade ? static_cast<uint32_t>(pFacade->GetWidth()) : 0;
        m_LandHeight = pFacade ? static_cast<uint32_t>(pFacade->GetHeight()) : 0;
    }
    else
        m_eStage = kStage_GeneratingMask;
    LogicalUpdate(0);
}

// Builds the path in a fixed buffer, so a result longer than 511 characters is cut off. A
// non-empty name is what makes CreateSpanArray load from disk instead of scanning the work image.
void RandomLandscape::SetSpanFileName(const char* pszRoot)
{
    char szPath[512];
    std::snprintf(szPath, sizeof(szPath), "%s/SpanArray.sam", pszRoot ? pszRoot : "");
    m_SpanFileName = szPath;
}

// Takes a whole path, unlike SetSpanFileName, which appends a file name to a root. Null or empty
// clears the stored name, and without an instance the call does nothing.
void RandomLandscape::SetSpanFilePath(const char* pszPath)
{
    RandomLandscape* pLand = GetInstance();
    if (!pLand)
        return;
    if (pszPath && *pszPath)
        pLand->m_SpanFileName = pszPath;
    else
        pLand->ClearSpanFileName();
}

// Runs at most one step of one stage per call, which spreads the work over several updates. The
// filter and smoothing stages stay current for as many calls as they need. While game time is
// paused nothing advances, though the same step time is returned.
int32_t RandomLandscape::LogicalUpdate(uint32_t uTime)
{
    if (g_pHooks->IsInGameTimePaused())
        return kLogicalStep;
    switch (m_eStage)
    {
    case kStage_GeneratingMask: GenerateMask(); break;
    case kStage_CreateSpanArray: CreateSpanArray(); break;
    case kStage_CreateHeightMaps: CreateHeightMaps(); break;
    case kStage_SetHeightMapEdgeTexture: SetHeightMapEdgeTexture(); break;
    case kStage_FilterLandscapeMap: FilterLandscapeMap(); break;
    case kStage_SmoothHeightMap: SmoothHeightMap(); break;
    case kStage_EdgeLayerHeightAdjust: EdgeLayerHeightAdjust(); break;
    case kStage_Finalise: Finalise(); break;
    default: break;
    }
    return kLogicalStep;
}

// Rasterises the selected mask and copies it to the work image that later stages read. If an
// allocation fails it returns with m_eStage unchanged, so CreateSpanArray is not reached with a
// missing image.
void RandomLandscape::GenerateMask()
{
    if (m_pLandData)
        m_Mask.Select(*m_pLandData);
    else
        m_Mask.Clear();
    m_MaskWidth = RandomLandscapeMask::kMaskWidth;
    m_MaskHeight = RandomLandscapeMask::kMaskHeight;
    QOR_CHECK(!m_MaskData.IsAllocated(), "m_pMaskData[0] == NULL");
    if (!m_MaskData.Allocate(m_MaskWidth, m_MaskHeight))
        return;
    if (!m_Workspace.IsAllocated() && !m_Workspace.Allocate(m_MaskWidth, m_MaskHeight))
        return;
    m_LandWidth = m_MaskWidth;
    m_LandHeight = m_MaskHeight;
    m_pRasteriser->Generate(m_Mask, m_MaskData);
    m_LandWidth = m_MaskWidth;
    m_LandHeight = m_MaskHeight;
    // A cavern makes the area outside the map solid even when the land data does not ask for it.
    if (BaseLandscape* pFacade = Facade())
        pFacade->SetSolidOutside((m_pLandData && m_pLandData->GetSolidOutside()) || m_Mask.IsCavern());
    if (g_pHooks->HasCameraMan())
    {
        QOR_CHECK(m_tCamReqId == kInvalidCameraRequestId, "m_tCamReqId == kInvalidCameraRequestId");
        m_tCamReqId = g_pHooks->RequestCameraTarget(2);
        g_pHooks->UpdateCameraMan();
    }
    // The mask into the work image, scaled by accumulators (a plain copy
    // while the land is the mask's size).
    const uint32_t W = m_LandWidth, H = m_LandHeight;
    // Source step per land pixel, 1.0 while both sizes match. With a mask twice as wide as the
    // land the step would be 2.0 and land columns 0, 1, 2 would read mask columns 0, 2, 4. The
    // clamps below stop accumulated rounding from reading past the last row or column.
    const float sx = F(static_cast<double>(m_MaskWidth) / W), sy = F(static_cast<double>(m_MaskHeight) / H);
    float ay = 0.0f;
    for (uint32_t y = 0; y < H && y < m_Workspace.GetHeight(); ++y, ay = F(static_cast<double>(ay) + sy))
    {
        uint32_t my = static_cast<uint32_t>(ay);
        if (my >= m_MaskHeight)
            my = m_MaskHeight - 1;
        const uint8_t* pSource = m_MaskData.Row(my);
        uint8_t* pDest = m_Workspace.Row(y);
        float ax = 0.0f;
        for (uint32_t x = 0; x < W && x < m_Workspace.GetWidth(); ++x, ax = F(static_cast<double>(ax) + sx))
        {
            uint32_t mx = static_cast<uint32_t>(ax);
            if (mx >= m_MaskWidth)
                mx = m_MaskWidth - 1;
            pDest[x] = pSource[mx];
        }
    }
    // The mask image is finished with once copied, and the check at the top of this method expects
    // it to be unallocated on the next run.
    m_MaskData.Free();
    QOR_CHECK(W * H <= m_Workspace.GetWidth() * m_Workspace.GetHeight(), "Overspanned the Workspace");
    m_eStage = kStage_CreateSpanArray;
}

// Fills the facade's collision map from the span file when a name is set, otherwise from the work
// image. Without a facade the stage is skipped and generation goes on.
void RandomLandscape::CreateSpanArray()
{
    BaseLandscape* pFacade = Facade();
    if (!QOR_CHECK(pFacade != nullptr, "Landscape asked to fill a non-existant span array!"))
    {
        m_eStage = kStage_CreateHeightMaps;
        return;
    }
    SpanArray& rSpans = pFacade->GetCollisionMap();
    if (!m_SpanFileName.empty())
    {
        QOR_CHECK(m_bIsLoadingLevel, "Should be loading a level if span array is from disk");
        rSpans.LoadSpanFile(m_SpanFileName.c_str());
    }
    else
    {
        QOR_CHECK(!m_bIsLoadingLevel, "Should a random landscape if span array is being generated");
        const uint32_t W = m_LandWidth, H = m_LandHeight;
        rSpans.BeginBuild(H);
        if (m_Workspace.IsAllocated() && W <= m_Workspace.GetWidth() && H <= m_Workspace.GetHeight())
            for (uint32_t x = 0; x < W; ++x)
            {
                rSpans.NewLine(static_cast<int32_t>(x));
                // Each column starts as if empty land lay above it, so land touching the top opens
                // a span at 0. It also means a close cannot happen at y = 0, which keeps y - 1
                // from wrapping.
                uint8_t p = 0;
                for (uint32_t y = 0; y < H; ++y)
                {
                    // Spans count y from the top while image rows count from the bottom, hence the
                    // flip. With H = 8 and land in image rows 2 to 4, the scan opens a span at y =
                    // 3 and closes it at y = 5, both ends inclusive.
                    const uint8_t v = m_Workspace.Get(x, H - 1 - y);
                    if (v == p)
                        continue;
                    if (v)
                        rSpans.OpenSpan(y);
                    else
                        rSpans.CloseSpan(y - 1);
                    p = v;
                }
            }
        rSpans.CloseSpan(H ? H - 1 : 0);
    }
    m_eStage = kStage_CreateHeightMaps;
}

// Answers from the work image for a new land and from the collision map for a loaded level, which
// has no work image. r is a bottom-up row in both cases and is flipped for the collision map.
// Pixels outside the facade's map follow its solid-outside setting.
bool RandomLandscape::IsLandPixel(uint32_t x, uint32_t r) const
{
    if (!m_bIsLoadingLevel)
        return m_Workspace.IsAllocated() && x < m_Workspace.GetWidth() && r < m_Workspace.GetHeight() &&
               m_Workspace.Get(x, r) != 0;
    const BaseLandscape* pFacade = Facade();
    if (!pFacade)
        return false;
    const int32_t y = static_cast<int32_t>(m_LandHeight) - 1 - static_cast<int32_t>(r);
    if (static_cast<int32_t>(x) >= pFacade->GetWidth() || y < 0 || y >= pFacade->GetHeight())
        return pFacade->IsSolidOutside();
    return pFacade->GetCollisionMap().GetNodeAt(x, static_cast<uint32_t>(y)) != nullptr;
}

// Starts the front map with two values, full height on land and 0 elsewhere.
// SetHeightMapEdgeTexture relies on this, as it treats non-zero pixels as land. The 1 in the back
// map is a placeholder that the same stage overwrites with the base height.
void RandomLandscape::CreateHeightMaps()
{
    const uint32_t W = m_LandWidth, H = m_LandHeight;
    m_pFront.reset(new uint16_t[static_cast<size_t>(W) * H]);
    m_pBack.reset(new uint16_t[static_cast<size_t>(W) * H]);
    if (!m_bIsLoadingLevel)
        QOR_CHECK(W * H == m_Workspace.GetBlockSize() * MaskImage::kSplits,
                  "Workspace buffer size does not match landscape resolution");
    ComputeLevels();
    const uint16_t uFull = m_uFrontLayerHeight;
    for (uint32_t r = 0; r < H; ++r)
    {
        uint16_t* pFront = m_pFront.get() + static_cast<size_t>(r) * W;
        uint16_t* pBack = m_pBack.get() + static_cast<size_t>(r) * W;
        for (uint32_t x = 0; x < W; ++x)
        {
            pFront[x] = IsLandPixel(x, r) ? uFull : 0;
            pBack[x] = 1;
        }
    }
    m_eStage = kStage_SetHeightMapEdgeTexture;
}

// Derives the height levels from the front and back layer values; both come from the land object,
// or both from the defaults when its front value is not positive. The base works out as B - 6375:
// B = 20000 gives d = 12000, a mean of 16000 and a base of 13625. The edge value is the back
// layer's place between base and front on a 0 to 255 scale; with a front of 30000 that is 6375 /
// 16375 x 255, truncated to 99.
void RandomLandscape::ComputeLevels()
{
    float fFront = kDefaultFrontLayerValue, fBack = kDefaultBackLayerValue;
    if (g_pLodLand && g_pLodLand->GetFrontLayerValue() > 0.0f)
    {
        fFront = g_pLodLand->GetFrontLayerValue();
        fBack = g_pLodLand->GetBackLayerValue();
    }
    m_uFrontLayerHeight = static_cast<uint16_t>(static_cast<int32_t>(fFront));
    m_uBackLayerHeight = static_cast<uint16_t>(static_cast<int32_t>(fBack));
    const uint16_t B = m_uBackLayerHeight;
    const uint16_t d = static_cast<uint16_t>(B - 8000);
    m_uBaseHeight = static_cast<uint16_t>(static_cast<uint16_t>((B + d) / 2) - 2375);
    const double fRatio = (static_cast<double>(B) - m_uBaseHeight) /
                          (static_cast<double>(m_uFrontLayerHeight) - m_uBaseHeight);
    m_uEdgeValue = static_cast<uint8_t>(static_cast<int32_t>(F(fRatio * 255.0)));
}

// Sets up zeroed maps of a given size together with the levels, without running the earlier stages
// or changing the current one.
void RandomLandscape::PrepareMaps(uint32_t uWidth, uint32_t uHeight)
{
    m_LandWidth = uWidth;
    m_LandHeight = uHeight;
    m_pFront.reset(new uint16_t[static_cast<size_t>(uWidth) * uHeight]());
    m_pBack.reset(new uint16_t[static_cast<size_t>(uWidth) * uHeight]());
    ComputeLevels();
}

// Loads the theme's edge runs and heights, with separate files for caverns. The crust uses the
// same spans as the edge but its own heights. With crust off its array still exists but nothing is
// loaded into it.
void RandomLandscape::LoadEdgeFiles()
{
    m_pEdgeSpanArray.reset();
    m_pCrustSpanArray.reset();
    std::string strFolder, strName;
    g_pHooks->GetThemeEdgeFiles(&strFolder, &strName);
    const char* pszKind = m_Mask.IsCavern() ? "Cavern" : "Span";
    const std::string strSpans = strFolder + "/" + strName + pszKind + ".spn";
    const std::string strHeights = strFolder + "/" + strName + pszKind + ".alp";
    const std::string strCrust = strFolder + "/" + strName + "Crust.alp";
    QOR_CHECK(!m_pEdgeSpanArray, "!m_pEdgeSpanArray");
    m_pEdgeSpanArray = std::make_unique<EdgeSpanArray>();
    m_pEdgeSpanArray->LoadSpans(strSpans.c_str());
    m_pEdgeSpanArray->LoadHeights(strHeights.c_str());
    QOR_CHECK(!m_pCrustSpanArray, "!m_pCrustSpanArray");
    m_pCrustSpanArray = std::make_unique<EdgeSpanArray>();
    if (!(m_uFlags & kFlag_NoCrust))
    {
        m_pCrustSpanArray->LoadSpans(strSpans.c_str());
        m_pCrustSpanArray->LoadHeights(strCrust.c_str());
    }
}

void RandomLandscape::SetHeightMapEdgeTexture()
{
    const uint32_t W = m_LandWidth, H = m_LandHeight;
    LoadEdgeFiles();
    EdgeSpanArray& rEdge = *m_pEdgeSpanArray;
    // This has to see the front map before the loop below writes edge heights into it, while
    // non-zero still means land.
    if (m_pFront)
        rEdge.ActivateElements(m_pFront.get(), W, H);
    ComputeLevels();
    const uint16_t B = m_uBackLayerHeight, uBase = m_uBaseHeight;
    const bool bNoCrust = (m_uFlags & kFlag_NoCrust) != 0;
    // Column by column, following the edge runs down the rows: the node of
    // each pixel is the one GetNodeAt would find.
    for (uint32_t x = 0; x < W && m_pFront; ++x)
    {
        const EdgeSpanArray::Line* pLine = rEdge.GetLine(x);
        uint32_t uNext = 0, uNode = 0;
        bool bHaveNode = false;
        for (uint32_t r = 0; r < H; ++r)
        {
            const size_t i = static_cast<size_t>(r) * W + x;
            m_pBack[i] = uBase;
            if (!pLine)
                continue;
            // Moves to the last run that starts at or below row r. uNext is not reset between
            // rows, so each run is passed once per column; this needs the runs of a line in
            // ascending Start order.
            while (uNext < pLine->NumSpans && rEdge.GetNode(pLine->SpanIndex + uNext).Start <= r)
            {
                uNode = pLine->SpanIndex + uNext++;
                bHaveNode = true;
            }
            if (m_pFront[i] != 0 || !bHaveNode)
                continue;
            const uint32_t e = rEdge.GetNode(uNode).Element;
            if (!QOR_CHECK(e < EdgeSpanArray::kMaxElements, "Invalid element index") || !rEdge.IsActive(e))
                continue;
            if (bNoCrust)
                m_pFront[i] = B;
            else
            {
                const float h = rEdge.GetHeight(x, r);
                QOR_CHECK(h >= 0.0f && h <= 1.0f, "Height is not normalised");
                // Maps a height of 0 to 1 onto the range from base to back layer. With B = 20000,
                // a base of 13625 and h = 0.5 this gives 3187 + 13625 = 16812.
                m_pFront[i] = static_cast<uint16_t>(static_cast<int32_t>(h * static_cast<double>(B - uBase)) + uBase);
            }
        }
    }
    // The low-resolution map: edge runs at E, land at 0xFF.
    std::memset(m_LowResMap.get(), 0, kLowResMapWidth * kLowResMapHeight);
    // Whole land pixels per low-resolution cell. If the land is smaller than the low-resolution
    // map in either direction a step is 0, and the map is left all zero rather than dividing by
    // it.
    const uint32_t stepX = W / kLowResMapWidth, stepY = H / kLowResMapHeight;
    if (stepX > 0 && stepY > 0)
    {
        for (uint32_t cx = 0; cx < kLowResMapWidth; ++cx)
        {
            const uint32_t ex = cx * stepX;
            const EdgeSpanArray::Line* pLine = rEdge.GetLine(ex);
            if (!pLine)
                continue;
            for (uint32_t k = 0; k < pLine->NumSpans; ++k)
            {
                uint32_t uStart = 0, uEnd = 0, e = 0;
                bool bActive = false;
                if (!rEdge.GetNodeInfo(pLine->SpanIndex + k, &uStart, &uEnd, &e, &bActive) || !bActive)
                    continue;
                // The end row is excluded: with stepY = 4, a run from 8 to 20 marks cells 2, 3 and
                // 4.
                for (uint32_t rr = uStart / stepY; rr < uEnd / stepY; ++rr)
                    if (QOR_CHECK(rr < kLowResMapHeight, "Invalid coordinate"))
                        m_LowResMap[rr * kLowResMapWidth + cx] = m_uEdgeValue;
            }
        }
        // Land is written after the edge runs so that it wins in cells where both fall.
        for (uint32_t rr = 0; rr < kLowResMapHeight; ++rr)
            for (uint32_t cx = 0; cx < kLowResMapWidth; ++cx)
                if (IsLandPixel(cx * stepX, rr * stepY))
                    m_LowResMap[rr * kLowResMapWidth + cx] = 0xFF;
    }
    // For a new land IsLandPixel reads this image, so it can be freed only after the loop above.
    m_Workspace.Free();
    // Without crust the blur, smoothing and edge adjustment are skipped, so the ready flag that
    // EdgeLayerHeightAdjust would set has to be set here or Finalise would wait forever.
    if (bNoCrust)
    {
        m_uFlags |= kFlag_HeightMapsReady;
        m_eStage = kStage_Finalise;
    }
    else
    {
        m_eStage = kStage_FilterLandscapeMap;
        m_uFilterPass = 0;
    }
}

// Makes one blur pass per update: each cell becomes the average of itself and the mean of its
// neighbours. Results go to a separate buffer so that every cell sees its neighbours' values from
// before the pass. A lone 255 among zeros drops to 127, and an interior neighbour of it rises to
// 15.
void RandomLandscape::FilterLandscapeMap()
{
    constexpr int32_t w = kLowResMapWidth, h = kLowResMapHeight;
    std::vector<uint8_t> temp(kLowResMapWidth * kLowResMapHeight);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
        {
            uint32_t n = 0, s = 0;
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dc = -1; dc <= 1; ++dc)
                {
                    const int32_t rr = r + dr, cc = c + dc;
                    if ((dr == 0 && dc == 0) || rr < 0 || cc < 0 || rr >= h || cc >= w)
                        continue;
                    // Neighbours off the map are left out of the count as well as the sum, so a
                    // corner averages 3 cells and borders are not darkened.
                    ++n;
                    s += m_LowResMap[rr * w + cc];
                }
            const float fMean = F(static_cast<double>(s) / n);
            float v = F((static_cast<double>(fMean) + m_LowResMap[r * w + c]) * 0.5);
            v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
            temp[r * w + c] = static_cast<uint8_t>(static_cast<int32_t>(v));
        }
    std::memcpy(m_LowResMap.get(), temp.data(), temp.size());
    if (++m_uFilterPass >= kFilterPasses)
    {
        m_uSmoothColumn = 0;
        m_uFilterPass = 0;
        m_fLowResScaleX = F(static_cast<double>(kLowResMapWidth) / m_LandWidth);
        m_fLowResScaleY = F(static_cast<double>(kLowResMapHeight) / m_LandHeight);
        m_eStage = kStage_SmoothHeightMap;
    }
}

// Shapes the front map from the blurred map, a limited number of columns per update.
// m_uSmoothColumn carries the position between calls, and the stage changes only when it reaches
// the land width.
void RandomLandscape::SmoothHeightMap()
{
    const uint32_t W = m_LandWidth, H = m_LandHeight;
    const int32_t F16 = m_uFrontLayerHeight, B = m_uBackLayerHeight, uBase = m_uBaseHeight, E = m_uEdgeValue;
    const uint8_t* L = m_LowResMap.get();
    for (uint32_t n = 0; n < kSmoothColumnsPerUpdate && m_uSmoothColumn < W && m_pFront; ++n, ++m_uSmoothColumn)
    {
        const uint32_t x = m_uSmoothColumn;
        // Position in the low-resolution map, split into a cell and a fraction. With a scale of
        // 0.25, column 10 falls at 2.5: cell 2, half way to cell 3.
        const float fx = F(static_cast<double>(m_fLowResScaleX) * x);
        int32_t ix = static_cast<int32_t>(std::floor(fx));
        float ax = F(static_cast<double>(fx) - ix);
        // The last cell has no right neighbour, so it is read as the right end of the pair before
        // it with full weight. This keeps ix + 1 inside the map; the rows do the same.
        if (ix == static_cast<int32_t>(kLowResMapWidth) - 1)
        {
            ix = kLowResMapWidth - 2;
            ax = 1.0f;
        }
        if (!QOR_CHECK(ix >= 0 && ix + 1 < static_cast<int32_t>(kLowResMapWidth), "Invalid x coordinate"))
            continue;
        for (uint32_t r = 0; r < H; ++r)
        {
            const float fy = F(static_cast<double>(m_fLowResScaleY) * r);
            int32_t iy = static_cast<int32_t>(std::floor(fy));
            float ay = F(static_cast<double>(fy) - iy);
            if (iy == static_cast<int32_t>(kLowResMapHeight) - 1)
            {
                iy = kLowResMapHeight - 2;
                ay = 1.0f;
            }
            if (!QOR_CHECK(iy >= 0 && iy + 1 < static_cast<int32_t>(kLowResMapHeight), "Invalid y coordinate"))
                continue;
            const double L00 = L[iy * kLowResMapWidth + ix], L10 = L[iy * kLowResMapWidth + ix + 1];
            const double L01 = L[(iy + 1) * kLowResMapWidth + ix], L11 = L[(iy + 1) * kLowResMapWidth + ix + 1];
            const float fSum =
                F(((1.0 - ax) * L00 + ax * L10) * (1.0 - ay) + ((1.0 - ax) * L01 + ax * L11) * static_cast<double>(ay));
            const int32_t v = static_cast<int32_t>(std::floor(static_cast<double>(fSum) + 0.5));
            QOR_CHECK(v >= 0 && v <= 255, "Invalid value");
            // Pixels beyond the reach of the blur keep the height they already have.
            if (v == 0)
                continue;
            uint16_t& rFront = m_pFront[static_cast<size_t>(r) * W + x];
            const int32_t hgt = rFront;
            if (hgt <= B)
            {
                // Outside the land the height rises from base to back layer with the square root
                // of v / E, so it climbs fast at first: a quarter of E already gives half the
                // rise. Values above E are capped at the back layer.
                float f = F(static_cast<double>(v) / E);
                if (f > 1.0f)
                    f = 1.0f;
                rFront = static_cast<uint16_t>(static_cast<int32_t>(std::sqrt(static_cast<double>(f)) * (B - uBase) + uBase));
            }
            else if (v > E)
            {
                // Inside the land, f runs from 0 at v = E + 1 to 1 at v = 255, and its square
                // fades the crust in.
                const float f = F(static_cast<double>(v - E - 1) / (255 - (E + 1)));
                QOR_CHECK(f >= 0.0f && f <= 1.0f, "Invalid range");
                const float c = m_pCrustSpanArray ? m_pCrustSpanArray->GetHeight(x, H - 1 - r) : 0.0f;
                const int32_t t = static_cast<int32_t>(static_cast<double>(c) * -2500.0 * 1.25);
                const float ff = F(static_cast<double>(f) * f);
                // B cancels out, leaving F16 - 2500 plus up to 3125 for the crust. Deep inside the
                // land, where f is 1, a crust height of 0 gives F16 - 2500, 0.8 gives F16 and 1
                // gives F16 + 625.
                rFront = static_cast<uint16_t>((F16 - B - 2500) - static_cast<int32_t>(static_cast<double>(ff) * t) + B);
            }
            else
                rFront = static_cast<uint16_t>(B);
        }
    }
    if (m_uSmoothColumn >= W)
        m_eStage = kStage_EdgeLayerHeightAdjust;
}

void RandomLandscape::EdgeLayerHeightAdjust()
{
    const uint32_t W = m_LandWidth, H = m_LandHeight;
    const int32_t B = m_uBackLayerHeight, uBase = m_uBaseHeight;
    const EdgeSpanArray* pEdge = m_pEdgeSpanArray.get();
    for (uint32_t r = 0; r < H && m_pFront && pEdge; ++r)
        for (uint32_t x = 0; x < W; ++x)
        {
            uint16_t& rFront = m_pFront[static_cast<size_t>(r) * W + x];
            const int32_t hgt = rFront;
            if (hgt < uBase || hgt > B)
                continue;
            const float c = pEdge->GetHeight(x, r);
            QOR_CHECK(c >= 0.0f && c <= 1.0f, "Height is not normalised");
            const int32_t g = hgt - static_cast<int32_t>((1.0 - static_cast<double>(c)) * 4000.0);
            rFront = g >= uBase ? static_cast<uint16_t>(g) : 0;
        }
    // Only noted here; the water is requested in Finalise, after the collision map's step copy has
    // been updated.
    m_bWaterPending = m_Mask.HasWater();
    if (g_pHooks->HasWaterMan())
        g_pHooks->ResetWater();
    m_uFlags |= kFlag_HeightMapsReady;
    m_eStage = kStage_Finalise;
}

// Does nothing until the height maps are marked ready. The maps are released right after
// SetHeightMaps, so the pointers passed to it are not valid for long after the call.
void RandomLandscape::Finalise()
{
    if (!(m_uFlags & kFlag_HeightMapsReady))
        return;
    BaseLandscape* pFacade = Facade();
    if (pFacade)
        pFacade->UpdateStepCopy();
    if (Landscape3D* pLand = dynamic_cast<Landscape3D*>(g_pLodLand); pLand && m_pFront && m_pBack)
        pLand->SetHeightMaps(m_pFront.get(), m_pBack.get(), m_LandWidth, m_LandHeight);
    m_pFront.reset();
    m_pBack.reset();
    m_uFlags &= ~kFlag_HeightMapsReady;
    if (m_bWaterPending && m_pLandData && m_pLandData->GetWaterOn() && g_pHooks->HasWaterMan())
    {
        SpawnWater();
        m_bWaterPending = false;
    }
    // While water is still pending the mask is kept, because SpawnWater reads its water points and
    // limits.
    if (!m_bWaterPending)
        m_Mask.Clear();
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
    m_eStage = kStage_Finished;
}

// Tries the mask's water points in a ring from a random start, each at most once, requesting a
// fill for every usable basin until enough area is covered.
void RandomLandscape::SpawnWater()
{
    const BaseLandscape* pFacade = Facade();
    const uint32_t n = m_Mask.GetNumWaterPoints();
    if (!pFacade || n == 0)
        return;
    // The limits are squared because MeasureWaterArea returns a squared diagonal, not a true area.
    const float fMinArea = F(static_cast<double>(m_Mask.GetMinWater()) * m_Mask.GetMinWater());
    const float fMaxArea = F(static_cast<double>(m_Mask.GetMaxWater()) * m_Mask.GetMaxWater());
    float fTotal = 0.0f;
    uint32_t uCount = 0;
    const int32_t PW = pFacade->GetWidth(), PH = pFacade->GetHeight();
    const uint32_t uStart = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(n)));
    uint32_t i = uStart;
    bool bGoing = true;
    do
    {
        int32_t px = 0, py = 0;
        m_Mask.GetWaterPoint(i, &px, &py);
        const int32_t x = px;
        int32_t y = PH - py;
        // A point left of the map or above its top is outside too.
        bool bInside = x >= 0 && y >= 0 && x < PW && y < PH;
        auto solid = [&](int32_t yy) {
            if (x < 0 || yy < 0 || x >= PW || yy >= PH)
                return pFacade->IsSolidOutside();
            return pFacade->GetCollisionMap().GetNodeAt(static_cast<uint32_t>(x), static_cast<uint32_t>(yy)) != nullptr;
        };
        // Climbs 10 pixels at a time out of solid ground. A point that leaves the map on the way,
        // or began outside it, is given up.
        while (solid(y))
        {
            if (!bInside)
                break;
            y -= 10;
            if (y < 0 || y >= PH)
                bInside = false;
        }
        if (bInside)
        {
            float afBox[4] = {};
            const float fArea = MeasureWaterArea(x, y, afBox);
            if (fArea > 0.00001f)
            {
                fTotal = F(static_cast<double>(fTotal) + fArea);
                ++uCount;
                g_pHooks->RequestFillArea(afBox[0], afBox[1], afBox[2], afBox[3], 0.0f, 0.0f);
            }
            if (fTotal > fMaxArea)
                bGoing = false;
            else if (fTotal > fMinArea)
            {
                // Between the two limits each further basin makes stopping likelier: after one the
                // threshold is 0.2, after three 0.6. The draw is taken only in this range, so
                // changing the limits also changes how many numbers are consumed from the logic
                // stream.
                const float r = QorLogicRandFloat();
                if (r < uCount * 0.2)
                    bGoing = false;
            }
        }
        i = (i + 1) % n;
    } while (i != uStart && bGoing);
}

// Drops a line from the point towards world height 0 to find the floor, then scans upwards in
// steps of 2, measuring the gap between the left and right walls. Returns the squared diagonal of
// the box found, or 0 when it is 20 units or less; afBox receives left, floor, right and top.
float RandomLandscape::MeasureWaterArea(int32_t x, int32_t y, float afBox[4]) const
{
    const BaseLandscape* pFacade = Facade();
    if (!QOR_CHECK(afBox != nullptr, "Invalid Water Spawn Area") || !pFacade)
        return 0.0f;
    const LandVector p = {pFacade->PixelToWorldX(x), pFacade->PixelToWorldY(y), 0.0f};
    LandVector q = {p.x, 0.0f, 0.0f};
    pFacade->LineHit(p, &q);
    afBox[0] = q.x;
    afBox[1] = q.y;
    afBox[2] = q.x;
    afBox[3] = q.y;
    float fArea = 0.0f;
    // Large enough that the growth test cannot end the scan on its first line.
    double fPrev = 100000.0;
    float h = q.y;
    for (;;)
    {
        h = F(static_cast<double>(h) + 2.0);
        const LandVector from = {q.x, h, 0.0f};
        LandVector a = {F(q.x - 1536.0), h, 0.0f};
        LandVector b = {F(q.x + 1536.0), h, 0.0f};
        pFacade->LineHit(from, &a);
        pFacade->LineHit(from, &b);
        const float s = F((static_cast<double>(a.x) - b.x) * (static_cast<double>(a.x) - b.x) +
                          (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.y) - b.y));
        // Squared lengths: the scan ends when the gap is wider than 90, narrower than 1, or has
        // suddenly widened, as at the rim of a basin. The box and area then remain those of the
        // last accepted line, or a single point and 0 if there was none.
        if (s > 8100.0f || s < 1.0f || s - fPrev > 4000.0)
            break;
        fPrev = s;
        afBox[0] = a.x;
        afBox[1] = q.y;
        afBox[2] = b.x;
        afBox[3] = h;
        fArea = F((static_cast<double>(a.x) - b.x) * (static_cast<double>(a.x) - b.x) +
                  (static_cast<double>(q.y) - h) * (static_cast<double>(q.y) - h));
        // Caps the diagonal at 120. Depth grows by 2 per line, so this also bounds the loop: a gap
        // 60 wide and 80 deep gives 10000 and goes on, while 60 by 104 gives 14416 and stops.
        if (fArea > 14400.0f)
            break;
    }
    return fArea > 400.0f ? fArea : 0.0f;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("RandomLandscapeHooks", g_pHooks != &g_DefaultHooks)
