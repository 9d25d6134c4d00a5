// The editor's undo ring: a push on a full ring (the oldest step forgotten
// by moving the ring's start) against a push on a ring with free slots, in
// the same run with the same landscape, so that only the index differs;
// the copy a push would make if the full ring moved its twenty older slots
// down by one (20 x 2 x 268,300 bytes by memmove) beside them; and an undo,
// whose restore (both images painted and the visual landscape rebuilt)
// is where undo's time goes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"

namespace undo_bench
{
// A live landscape with a hilly island over the whole width and the
// editor, its tools and its ring of images.
struct Session
{
    LodLandFactory pFactory = GetLodLandFactory();
    std::unique_ptr<BaseLandscape> pLand;
    LandscapeEditor* pEditor = nullptr;

    Session()
    {
        Landscape3D::InstallFactory();
        pLand = std::make_unique<BaseLandscape>();
        pLand->SetScale(0.5f);
        pLand->InitLandscape(false);
        // Built as the generator builds a map, column by column from the
        // top: a cave in every other stretch of 64 columns.
        SpanArray& rSpans = pLand->GetCollisionMap();
        const int32_t H = pLand->GetHeight();
        rSpans.BeginBuild(static_cast<uint32_t>(H));
        for (int32_t x = 0; x < pLand->GetWidth(); ++x)
        {
            const uint32_t uTop = 300u + static_cast<uint32_t>(x * 7) % 120u;
            rSpans.NewLine(x);
            rSpans.OpenSpan(uTop);
            if ((x / 64) % 2 == 0)
            {
                rSpans.CloseSpan(uTop + 39);
                rSpans.OpenSpan(uTop + 61);
            }
            rSpans.CloseSpan(static_cast<uint32_t>(H - 1));
        }
        rSpans.SelectLine(0);
        pLand->WriteCollisionToMaps(false);
        pLand->WriteCollisionToMaps(true);
        pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        pEditor->AddRef();
        pEditor->CreateTools();
        LandscapeEditor::c_SnapshotBuffer.Allocate();
    }
    ~Session()
    {
        LandscapeEditor::c_SnapshotBuffer.Free();
        pEditor->DeleteTools();
        pEditor->Release();
        pLand.reset();
        delete g_pLodLand;
        g_pLodLand = nullptr;
        SetLodLandFactory(pFactory);
    }
    void FillRing()
    {
        for (uint32_t i = 0; i < LandEditorUndo::kNumSlots + 1; ++i)
            pEditor->PushSnapshot();
    }
};

void BM_PushOnAFullRing(benchmark::State& state)
{
    Session s;
    s.FillRing();
    for (auto _ : state)
        s.pEditor->PushSnapshot();
    state.counters["position"] = LandscapeEditor::c_SnapshotBuffer.GetPosition();
}
BENCHMARK(BM_PushOnAFullRing)->Unit(benchmark::kMicrosecond);

void BM_Reference_PushWithFreeSlots(benchmark::State& state)
{
    Session s;
    s.FillRing();
    for (auto _ : state)
    {
        // Steps forgotten: the push fills the first slot again.
        LandscapeEditor::c_SnapshotBuffer.Clear();
        s.pEditor->PushSnapshot();
    }
    state.counters["position"] = LandscapeEditor::c_SnapshotBuffer.GetPosition();
}
BENCHMARK(BM_Reference_PushWithFreeSlots)->Unit(benchmark::kMicrosecond);

// What a full ring's push would add if it moved its older slots: both
// images of twenty slots one slot down.
void BM_SlotMoveOfAFullRing(benchmark::State& state)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(LandEditorUndo::kNumSlots) * 2 * LandEditorSnapshot::kImageSize);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 31);
    const size_t uSlot = 2 * size_t(LandEditorSnapshot::kImageSize);
    for (auto _ : state)
    {
        std::memmove(buffer.data(), buffer.data() + uSlot, 20 * uSlot);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 20 * int64_t(uSlot));
}
BENCHMARK(BM_SlotMoveOfAFullRing)->Unit(benchmark::kMicrosecond);

// An undo and its redo: two restores of a step.
void BM_UndoAndRedo(benchmark::State& state)
{
    Session s;
    s.FillRing();
    for (auto _ : state)
    {
        s.pEditor->Undo();
        s.pEditor->Redo();
    }
}
BENCHMARK(BM_UndoAndRedo)->Unit(benchmark::kMillisecond);
} // namespace undo_bench
