// The undo ring: its edges as a table of pushes, undos and redos; the
// oldest step forgotten on a full ring; the memory it takes once a session;
// and a full ring's pushes, undos and redos of a real landscape allocating
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LandGenTestSupport.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "support/CountingNew.h"

namespace
{
// Each push labels its step with its number, so a restored step tells
// which push made it.
struct Ring
{
    LandEditorUndo undo;
    uint32_t uPushes = 0;
    Ring() { undo.Allocate(); }
    ~Ring() { undo.Free(); }
    void Push(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; ++i)
            undo.Push().m_uForegroundSize = ++uPushes;
    }
    // The label of the step shown, 0 for none.
    uint32_t Shown() const { return undo.GetPosition() < 0 ? 0u : undo.GetStep(undo.GetPosition()).m_uForegroundSize; }
};
} // namespace

TEST(LandEditorUndo, TheRingsEdges)
{
    struct Case
    {
        const char* pszName;
        uint32_t uPushes;
        uint32_t uUndos;
        uint32_t uPushesAfter;
        int32_t nCount;
        int32_t nPosition;
        bool bCanUndo;
        bool bCanRedo;
        uint32_t uShown;
    };
    const Case cases[] = {
        {"after entering", 1, 0, 0, 0, 0, false, false, 1},
        {"undo at the first step does nothing", 1, 1, 0, 0, 0, false, false, 1},
        // The entry's step first.
        {"three pushes, two undos, a push", 4, 2, 1, 2, 2, true, false, 5},
        {"two undos leave a redo", 3, 2, 0, 2, 0, false, true, 1},
        {"21 pushes fill the ring", 21, 0, 0, 20, 20, true, false, 21},
        {"the 22nd push forgets the oldest", 22, 0, 0, 20, 20, true, false, 22},
        {"20 undos after 22 pushes reach the second", 22, 20, 0, 20, 0, false, true, 2},
        {"a push after undos on a full ring drops the redos", 25, 5, 1, 16, 16, true, false, 26},
    };
    for (const Case& c : cases)
    {
        Ring ring;
        ring.Push(c.uPushes);
        for (uint32_t i = 0; i < c.uUndos; ++i)
            ring.undo.StepBack();
        ring.Push(c.uPushesAfter);
        EXPECT_EQ(ring.undo.GetCount(), c.nCount) << c.pszName;
        EXPECT_EQ(ring.undo.GetPosition(), c.nPosition) << c.pszName;
        EXPECT_EQ(ring.undo.CanUndo(), c.bCanUndo) << c.pszName;
        EXPECT_EQ(ring.undo.CanRedo(), c.bCanRedo) << c.pszName;
        EXPECT_EQ(ring.Shown(), c.uShown) << c.pszName;
        // Nowhere further to go: nothing moves.
        if (!c.bCanRedo)
        {
            EXPECT_EQ(ring.undo.StepForward(), nullptr) << c.pszName;
            EXPECT_EQ(ring.undo.GetPosition(), c.nPosition) << c.pszName;
        }
    }
}

TEST(LandEditorUndo, EveryStepOfAFullRingIsKeptInOrder)
{
    Ring ring;
    ring.Push(30);
    for (int32_t i = 0; i <= LandEditorUndo::kMaxIndex; ++i)
        EXPECT_EQ(ring.undo.GetStep(i).m_uForegroundSize, 10u + static_cast<uint32_t>(i)) << i;
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_NE(ring.undo.StepBack(), nullptr);
    EXPECT_EQ(ring.Shown(), 10u);
    EXPECT_EQ(ring.undo.StepBack(), nullptr);
}

TEST(LandEditorUndo, TheRingTakesItsImagesOnceAndAPushMarksTheLandscapeUnsaved)
{
    static_assert(LandEditorUndo::kNumSlots * 2 * LandEditorSnapshot::kImageSize == 11268600,
                  "21 slots of two 268,300-byte images");
    LandEditorUndo undo;
    EXPECT_FALSE(undo.IsAllocated());
    ASSERT_TRUE(undo.Allocate());
    EXPECT_TRUE(undo.IsAllocated());
    EXPECT_EQ(undo.GetCount(), -1);
    EXPECT_EQ(undo.GetPosition(), -1);
    EXPECT_NE(undo.GetScratchSpans(), nullptr);
    undo.SetUnsaved(false);
    undo.Push();
    EXPECT_TRUE(undo.IsUnsaved());
    undo.Free();
    EXPECT_FALSE(undo.IsAllocated());
    EXPECT_EQ(undo.GetScratchSpans(), nullptr);
}

TEST(LandEditorUndo, AFullRingOfARealLandscapeAllocatesNothing)
{
    landgen_test::GenWorld world;
    LandscapeEditor* pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
    pEditor->AddRef();
    pEditor->CreateTools();
    LandscapeEditor::c_SnapshotBuffer.Allocate();
    const PreviewLandData land = landgen_test::MakeData(0, 31);
    ASSERT_GE(world.Generate(land, true, 31), 0);
    // The ring full, every slot with an image of the landscape.
    for (uint32_t i = 0; i < LandEditorUndo::kNumSlots + 1; ++i)
        pEditor->PushSnapshot();
    ASSERT_EQ(LandscapeEditor::c_SnapshotBuffer.GetCount(), LandEditorUndo::kMaxIndex);
    // A first round of each, so that anything the landscape's rebuild keeps
    // (its lists of sections) has its room.
    pEditor->Undo();
    pEditor->Redo();
    const uint64_t nBefore = g_nAllocations.load();
    for (int i = 0; i < 5; ++i)
        pEditor->PushSnapshot();
    for (int i = 0; i < 5; ++i)
        pEditor->Undo();
    for (int i = 0; i < 5; ++i)
        pEditor->Redo();
    EXPECT_EQ(g_nAllocations.load() - nBefore, 0u);
    EXPECT_EQ(LandscapeEditor::c_SnapshotBuffer.GetPosition(), LandEditorUndo::kMaxIndex);
    LandscapeEditor::c_SnapshotBuffer.Free();
    pEditor->DeleteTools();
    pEditor->Release();
}
