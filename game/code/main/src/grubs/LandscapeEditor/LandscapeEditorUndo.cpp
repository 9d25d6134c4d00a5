/*
 * Keeps the editor's undo history as a ring of snapshots and moves the landscape into and out of
 * them. A snapshot pairs two encoded span images, held in fixed-size buffers, with the placed
 * objects, the water boxes and the cavern flag. PushSnapshot claims the next slot and fills it
 * from the live landscape, while Undo and Redo shift the position by one step and restore what is
 * stored there. Allocate has to come first, because the images are written into buffers that only
 * it creates.
 */
#include <cstring>
#include <new>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "xbase/XDebug.h"

static_assert(LandEditorSnapshot::kImageSize == SpanArray::kMaxSnapshotSize,
              "an undo image holds the largest span array");

// --- one snapshot ----------------------------------------------------------------

bool LandEditorSnapshot::AllocateImages()
{
    // Buffers that already exist are kept, so calling this again only retries an allocation that
    // failed before. The sizes are reset either way, which makes both images count as empty until
    // something is written.
    if (!m_SpanArrayDataForeground)
        m_SpanArrayDataForeground = new (std::nothrow) uint8_t[kImageSize];
    if (!m_SpanArrayDataBackground)
        m_SpanArrayDataBackground = new (std::nothrow) uint8_t[kImageSize];
    m_uForegroundSize = 0;
    m_uBackgroundSize = 0;
    return HasImages();
}

void LandEditorSnapshot::FreeImages()
{
    delete[] m_SpanArrayDataForeground;
    delete[] m_SpanArrayDataBackground;
    // The pointers are nulled because AllocateImages allocates only where it finds null, and
    // because CheckEmpty tests for null.
    m_SpanArrayDataForeground = nullptr;
    m_SpanArrayDataBackground = nullptr;
    m_uForegroundSize = 0;
    m_uBackgroundSize = 0;
}

void LandEditorSnapshot::ClearContent()
{
    // Only the content outside the images is dropped here; the span buffers and their sizes stay
    // as they are.
    m_UserLandscapeData.ClearObjects();
    m_WaterBoxes.clear();
    m_bCavern = false;
}

void LandEditorSnapshot::CopyFrom(const LandEditorSnapshot& rOther)
{
    if (this == &rOther)
        return;
    // The bytes go into this snapshot's own buffers and the pointers are never shared, since
    // FreeImages deletes them separately for each snapshot. A size is taken over only when its
    // bytes were really copied.
    auto copy = [](uint8_t* pDest, const uint8_t* pSource, uint32_t uSize) {
        if (!QOR_CHECK(pDest && pSource, "pDest && pSrc"))
            return false;
        std::memcpy(pDest, pSource, uSize);
        return true;
    };
    if (copy(m_SpanArrayDataForeground, rOther.m_SpanArrayDataForeground, rOther.m_uForegroundSize))
        m_uForegroundSize = rOther.m_uForegroundSize;
    if (copy(m_SpanArrayDataBackground, rOther.m_SpanArrayDataBackground, rOther.m_uBackgroundSize))
        m_uBackgroundSize = rOther.m_uBackgroundSize;
    m_UserLandscapeData = rOther.m_UserLandscapeData;
    m_WaterBoxes = rOther.m_WaterBoxes;
    m_bCavern = rOther.m_bCavern;
}

// --- the ring -------------------------------------------------------------------------

LandEditorUndo::LandEditorUndo() = default;
LandEditorUndo::~LandEditorUndo() = default;

bool LandEditorUndo::Allocate()
{
    bool bOk = true;
    for (uint32_t u = 0; u < kNumSlots; ++u)
    {
        LandEditorSnapshot& s = m_aSlots[u];
        QOR_CHECK(s.m_SpanArrayDataForeground == nullptr, "c_SnapshotBuffer[i].m_SpanArrayDataForeground == 0");
        QOR_CHECK(s.m_SpanArrayDataBackground == nullptr, "c_SnapshotBuffer[i].m_SpanArrayDataBackground == 0");
        // AllocateImages stands on the left of the && so that it runs for every slot, even after
        // an earlier one has failed. Swapped around, the first failure would skip the allocation
        // of all later slots.
        bOk = s.AllocateImages() && bOk;
    }
    if (!m_pScratch)
        m_pScratch.reset(new (std::nothrow) SpanArray);
    m_uFirst = 0;
    Clear();
    return bOk && m_pScratch != nullptr;
}

void LandEditorUndo::Free()
{
    for (LandEditorSnapshot& s : m_aSlots)
    {
        s.FreeImages();
        s.ClearContent();
    }
    m_pScratch.reset();
    m_uFirst = 0;
    Clear();
}

// Expects the state before Allocate or after Free, when no slot owns an image buffer. With
// bKeepContent the objects and water boxes of the slots survive the check.
void LandEditorUndo::CheckEmpty(bool bKeepContent)
{
    for (LandEditorSnapshot& s : m_aSlots)
    {
        QOR_CHECK(s.m_SpanArrayDataForeground == nullptr, "c_SnapshotBuffer[i].m_SpanArrayDataForeground == 0");
        QOR_CHECK(s.m_SpanArrayDataBackground == nullptr, "c_SnapshotBuffer[i].m_SpanArrayDataBackground == 0");
        if (!bKeepContent)
            s.ClearContent();
    }
}

bool LandEditorUndo::IsAllocated() const
{
    // Looks at the image buffers only. The scratch span array is not part of the answer, and
    // TakeSnapshot has a path that does without it.
    for (const LandEditorSnapshot& s : m_aSlots)
        if (!s.HasImages())
            return false;
    return true;
}

void LandEditorUndo::Clear()
{
    // Both members are step indices, not amounts: -1 means no step, and a single stored step gives
    // 0 for both. m_nCount is therefore the index of the newest step that Redo can reach.
    m_nCount = -1;
    m_nPosition = -1;
}

LandEditorSnapshot& LandEditorUndo::GetStep(int32_t i)
{
    // Turns a step number, where 0 is the oldest, into a slot of the ring. Out-of-range numbers
    // are clamped, so -1 gives step 0. With m_uFirst at 2, step 0 lives in slot 2 and step 1 in
    // the slot after it, wrapping to slot 0 past the end.
    const uint32_t u = static_cast<uint32_t>(i < 0 ? 0 : (i > kMaxIndex ? kMaxIndex : i));
    return m_aSlots[(m_uFirst + u) % kNumSlots];
}

const LandEditorSnapshot& LandEditorUndo::GetStep(int32_t i) const
{
    const uint32_t u = static_cast<uint32_t>(i < 0 ? 0 : (i > kMaxIndex ? kMaxIndex : i));
    return m_aSlots[(m_uFirst + u) % kNumSlots];
}

LandEditorSnapshot& LandEditorUndo::Push()
{
    m_bUnsaved = true;
    // The new step follows the current position, not the newest step, which discards whatever
    // could still be redone. With m_nCount 5 and m_nPosition 2, n becomes 3 and the old steps 3 to
    // 5 are out of reach.
    int32_t n = (m_nPosition < m_nCount ? m_nPosition : m_nCount) + 1;
    m_nCount = n;
    if (n > kMaxIndex)
    {
        // The oldest step goes: step 1 becomes step 0, and the freed slot
        // takes the new step.
        m_uFirst = (m_uFirst + 1) % kNumSlots;
        n = kMaxIndex;
        m_nCount = kMaxIndex;
    }
    m_nPosition = n;
    // The slot may still hold an older step, so the caller has to overwrite it. TakeSnapshot does
    // this for the sizes, the water and the cavern flag.
    return GetStep(n);
}

LandEditorSnapshot* LandEditorUndo::StepBack()
{
    // Step 0 has nothing before it, so at least two pushed steps are needed before an undo has an
    // effect.
    if (m_nPosition < 1)
        return nullptr;
    --m_nPosition;
    return &GetStep(m_nPosition);
}

LandEditorSnapshot* LandEditorUndo::StepForward()
{
    // Also covers an empty history, where both values are -1.
    if (m_nPosition >= m_nCount)
        return nullptr;
    ++m_nPosition;
    return &GetStep(m_nPosition);
}

// --- the editor's side -------------------------------------------------------------------

void LandscapeEditor::PushSnapshot()
{
    TakeSnapshot(c_SnapshotBuffer.Push());
}

void LandscapeEditor::Undo()
{
    if (const LandEditorSnapshot* pStep = c_SnapshotBuffer.StepBack())
        RestoreSnapshot(*pStep);
}

void LandscapeEditor::Redo()
{
    if (const LandEditorSnapshot* pStep = c_SnapshotBuffer.StepForward())
        RestoreSnapshot(*pStep);
}

void LandscapeEditor::TakeSnapshot(LandEditorSnapshot& rSnapshot)
{
    if (m_pObjectTool)
        m_pObjectTool->StoreToData(&rSnapshot.m_UserLandscapeData);
    rSnapshot.m_UserLandscapeData.SetThemeHash(m_ThemeNameHash);
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // A reused slot still carries the sizes of its earlier step. Zeroing them first keeps those
    // old images from passing as this step's when there is no landscape to encode.
    rSnapshot.m_uForegroundSize = 0;
    rSnapshot.m_uBackgroundSize = 0;
    if (pLand && rSnapshot.HasImages())
    {
        rSnapshot.m_uForegroundSize = pLand->GetCollisionMap().WriteSnapshot(rSnapshot.m_SpanArrayDataForeground,
                                                                             LandEditorSnapshot::kImageSize);
        // The foreground is the collision map itself, but the backdrop has to be encoded from the
        // maps. The shared scratch array is used for that when it was allocated.
        SpanArray* pScratch = c_SnapshotBuffer.GetScratchSpans();
        rSnapshot.m_uBackgroundSize =
            pScratch ? pLand->EncodeCollisionFromMaps(pScratch, rSnapshot.m_SpanArrayDataBackground,
                                                      LandEditorSnapshot::kImageSize)
                     : pLand->EncodeCollisionFromMaps(rSnapshot.m_SpanArrayDataBackground,
                                                      LandEditorSnapshot::kImageSize);
    }
    else
        QOR_CHECK(rSnapshot.HasImages(), "pDest && pSrc");
    if (m_pWaterTool)
        rSnapshot.m_WaterBoxes = m_pWaterTool->GetBoxes();
    else
        rSnapshot.m_WaterBoxes.clear();
    rSnapshot.m_bCavern = m_Cavern;
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

void LandscapeEditor::RestoreSnapshot(const LandEditorSnapshot& rSnapshot)
{
    m_UserLandscapeData = rSnapshot.m_UserLandscapeData;
    // Remembered before the member is overwritten, because the comparison below decides whether
    // the theme has to be applied again.
    const uint32_t uOldTheme = m_ThemeNameHash;
    m_ThemeNameHash = m_UserLandscapeData.GetThemeHash();
    m_LandData.SetTheme(m_ThemeNameHash);
    SetThemeIndexFromHash();
    // The same theme again keeps its physics manager and textures: undoing
    // a stroke rebuilds nothing of the theme.
    if (uOldTheme != m_ThemeNameHash || !m_pPhysicsMan)
        ApplyTheme();
    if (m_pObjectTool)
        m_pObjectTool->LoadFromData(rSnapshot.m_UserLandscapeData);

    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (pLand && rSnapshot.HasImages())
    {
        // Both images painted, then the visual landscape rebuilt once.
        SpanArray& rSpans = pLand->GetCollisionMap();
        // Both images pass through the one collision map, so the order matters: the background
        // goes first and the foreground last, which leaves the map holding the land. An image that
        // fails to read is not written to the maps.
        if (rSpans.ReadSnapshot(rSnapshot.m_SpanArrayDataBackground, rSnapshot.m_uBackgroundSize))
            pLand->WriteCollisionToMaps(false, false);
        if (rSpans.ReadSnapshot(rSnapshot.m_SpanArrayDataForeground, rSnapshot.m_uForegroundSize))
            pLand->WriteCollisionToMaps(true, false);
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            for (int32_t x = 0; x < pLand->GetWidth(); ++x)
                pLand3D->UpdateColumnMask(x, &rSpans);
        pLand->RebuildMeshes();
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            for (int32_t x = 0; x < pLand->GetWidth(); ++x)
                pLand3D->UpdateColumnMask(x, &rSpans);
    }
    if (m_pWaterTool)
    {
        // The boxes of the step, and the water poured from them.
        m_pWaterTool->Reset();
        for (const WaterBox& box : rSnapshot.m_WaterBoxes)
            m_pWaterTool->AddBox(box);
        if (!rSnapshot.m_WaterBoxes.empty())
            m_pWaterTool->RebuildWater();
    }
    m_Cavern = rSnapshot.m_bCavern;
    // Asked only after LoadFromData, so that the answer describes the restored objects. Without an
    // object tool it is false.
    m_LandData.SetObjectsPlaced(m_pObjectTool && m_pObjectTool->AnyPlaced());
    ApplyCavernBorders();
    RefreshCavernItem();
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}
