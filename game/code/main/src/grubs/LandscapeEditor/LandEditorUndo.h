// Undo and redo of the landscape editor: up to 21 snapshots of the whole
// editable landscape (the land and backdrop images, the placed objects, the
// water boxes and the "Cavern" setting), kept in a ring of fixed slots.
//
// The count is the index of the last valid step and the position the index
// of the step the editor shows, both -1 when there is none; step 0 is the
// oldest kept. A push drops any redo history beyond the position; a push on
// a full ring forgets the oldest step by moving the ring's start instead of
// copying twenty slots down, so a push always costs one snapshot.
//
// The images are allocated once per session (Allocate) and never while
// pushing, undoing or redoing; Free lets them go. The unsaved-changes flag
// (true at start) is set by every push and cleared by a successful save or
// load.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"

class SpanArray;

struct LandEditorSnapshot
{
    // The largest image a span array makes.
    static constexpr uint32_t kImageSize = 268300;

    // The land (the collision map) and the backdrop built from the height
    // maps, each a span-array image of kImageSize bytes; the sizes are the
    // bytes in use.
    uint8_t* m_SpanArrayDataForeground = nullptr;
    uint8_t* m_SpanArrayDataBackground = nullptr;
    uint32_t m_uForegroundSize = 0;
    uint32_t m_uBackgroundSize = 0;
    UserLandscapeData m_UserLandscapeData;
    std::vector<WaterBox> m_WaterBoxes;
    bool m_bCavern = false;

    LandEditorSnapshot() = default;
    ~LandEditorSnapshot() { FreeImages(); }
    LandEditorSnapshot(const LandEditorSnapshot&) = delete;
    LandEditorSnapshot& operator=(const LandEditorSnapshot&) = delete;

    bool HasImages() const { return m_SpanArrayDataForeground && m_SpanArrayDataBackground; }
    // Both images allocated (when missing); false when memory ran out.
    bool AllocateImages();
    void FreeImages();
    // The placed objects and water emptied; the images stay.
    void ClearContent();
    // Everything of the other snapshot into this one's own images (each
    // image copy reports a missing buffer and is skipped).
    void CopyFrom(const LandEditorSnapshot& rOther);
};

class LandEditorUndo
{
public:
    static constexpr uint32_t kNumSlots = 21;
    static constexpr int32_t kMaxIndex = static_cast<int32_t>(kNumSlots) - 1;

    LandEditorUndo();
    ~LandEditorUndo();
    LandEditorUndo(const LandEditorUndo&) = delete;
    LandEditorUndo& operator=(const LandEditorUndo&) = delete;

    // Every slot's images (2 x 268,300 bytes each, 11,268,600 in all);
    // every slot must have none yet ("c_SnapshotBuffer[i].m_Span..." when
    // one has). The count and position become -1.
    bool Allocate();
    void Free();
    // Reports the slots that still hold images (a session must start with
    // none) and, unless bKeepContent, empties every slot's objects and water.
    void CheckEmpty(bool bKeepContent);
    bool IsAllocated() const;

    // A push: the unsaved flag set, the redo history dropped, on a full ring
    // the oldest step forgotten; the slot that becomes the position is
    // returned for the caller to fill.
    LandEditorSnapshot& Push();
    // The step before or after the position (which moves to it), or null
    // when there is none.
    LandEditorSnapshot* StepBack();
    LandEditorSnapshot* StepForward();
    // The count and the position back to -1 (nothing to undo or redo).
    void Clear();

    int32_t GetCount() const { return m_nCount; }
    int32_t GetPosition() const { return m_nPosition; }
    bool CanUndo() const { return m_nPosition >= 1; }
    bool CanRedo() const { return m_nPosition < m_nCount; }
    bool IsUnsaved() const { return m_bUnsaved; }
    void SetUnsaved(bool b) { m_bUnsaved = b; }
    // Step i (0 the oldest kept) of the ring.
    LandEditorSnapshot& GetStep(int32_t i);
    const LandEditorSnapshot& GetStep(int32_t i) const;
    // The span array the backdrop image is built in, kept with the images
    // (null before Allocate).
    SpanArray* GetScratchSpans() const { return m_pScratch.get(); }
    // The slots in storage order (tests and benchmarks).
    LandEditorSnapshot& GetSlot(uint32_t u) { return m_aSlots[u % kNumSlots]; }

private:
    LandEditorSnapshot m_aSlots[kNumSlots];
    // The storage slot of step 0.
    uint32_t m_uFirst = 0;
    int32_t m_nCount = -1;
    int32_t m_nPosition = -1;
    bool m_bUnsaved = true;
    std::unique_ptr<SpanArray> m_pScratch;
};
