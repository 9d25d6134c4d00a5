// A snapshot saved and restored over a 1 MB game state (256 objects of 4 KB
// of data each) against the reference: memcpy of the same bytes out and
// back. The difference is the tree walk, the stream part (measured, then
// written) and the buffer's allocation; with the CRC flag also two CRC-32
// passes (one when saving, one when checking before the restore).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"

namespace
{
constexpr uint32_t kBlockBytes = 4096;
constexpr int kBlocks = 256;

class BlockObject : public TaskObject
{
    QOR_DECLARE_CLASS(BlockObject)
public:
    uint8_t m_aBlock[kBlockBytes] = {};
    uint32_t GetDataSize() override { return TaskObject::GetDataSize() + kBlockBytes; }
    uint32_t SaveData(uint8_t* pDest) override
    {
        uint32_t n = TaskObject::SaveData(pDest);
        std::memcpy(pDest + n, m_aBlock, kBlockBytes);
        return n + kBlockBytes;
    }
    uint32_t LoadData(const uint8_t* pSource) override
    {
        uint32_t n = TaskObject::LoadData(pSource);
        std::memcpy(m_aBlock, pSource + n, kBlockBytes);
        return n + kBlockBytes;
    }
};
} // namespace

QOR_IMPLEMENT_CLASS(BlockObject, TaskObject, nullptr, nullptr)

namespace
{
struct State
{
    TaskMan* pTaskMan;
    std::vector<BlockObject*> blocks;

    State()
    {
        pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        pTaskMan->AddRef();
        pTaskMan->SetRoot(static_cast<TaskObject*>(TaskObject::QorCreate()));
        for (int i = 0; i < kBlocks; ++i)
        {
            BlockObject* p = static_cast<BlockObject*>(BlockObject::QorCreate());
            for (uint32_t b = 0; b < kBlockBytes; ++b)
                p->m_aBlock[b] = static_cast<uint8_t>(b * 7 + i);
            pTaskMan->AddChild(pTaskMan->GetRoot(), p);
            blocks.push_back(p);
        }
    }
    ~State()
    {
        pTaskMan->RemoveChildren(pTaskMan->GetRoot());
        pTaskMan->SetRoot(nullptr);
        pTaskMan->Release();
    }
};

void SaveAndRestore(benchmark::State& state, uint16_t Flags)
{
    State game;
    DataSnapshot snapshot;
    for (auto _ : state)
    {
        snapshot.Save(Flags);
        if (snapshot.Load() != S_OK)
            state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * kBlockBytes);
}

void BM_SnapshotSaveRestore1MB(benchmark::State& state)
{
    SaveAndRestore(state, DataSnapshot::kFlag_Tree);
}
BENCHMARK(BM_SnapshotSaveRestore1MB);

void BM_SnapshotSaveRestoreWithCrc1MB(benchmark::State& state)
{
    SaveAndRestore(state, DataSnapshot::kFlag_Tree | DataSnapshot::kFlag_Crc);
}
BENCHMARK(BM_SnapshotSaveRestoreWithCrc1MB);

void BM_MemcpyOutAndBack1MBReference(benchmark::State& state)
{
    State game;
    std::vector<uint8_t> buffer(size_t(kBlocks) * kBlockBytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            std::memcpy(buffer.data() + size_t(i) * kBlockBytes, game.blocks[i]->m_aBlock, kBlockBytes);
        benchmark::ClobberMemory();
        for (int i = 0; i < kBlocks; ++i)
            std::memcpy(game.blocks[i]->m_aBlock, buffer.data() + size_t(i) * kBlockBytes, kBlockBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlocks) * kBlockBytes);
}
BENCHMARK(BM_MemcpyOutAndBack1MBReference);
} // namespace
