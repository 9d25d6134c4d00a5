// Grub damage against its references, in one run:
// - a blast story applied to each of 16 grubs (select, preview, apply,
//   credit) against 16 plain reads of the same stories (select, one number,
//   reset);
// - saving and loading the 16 grubs' records against copying the same bytes
//   with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/StaticToken.h"
#include "xapp/TaskManager.h"

namespace
{
// Builds a world of 16 grubs, each paired with one finished blast story, and times four loops over
// it. Each benchmark makes its own DamageBed before its timed loop, so set-up stays out of the
// figures. The stories are made once, in the constructor, and the loops look them up by id through
// the helper or hand them to their grub. The two record benchmarks use the grubs alone and walk a
// flat buffer of kDataSize bytes per grub.
constexpr int32_t kGrubs = 16;

constexpr char kWords[] = "Match Round Turn Source Target Team Grub InPlay Active On-Ground Soldier Gadget Payload "
                          "Bazooka Shock-Range Push-Range Push-Delta-x Push-Delta-y Torque Grub-Explosion-Push";
// The calls below give the stories Shock-Range, Push-Range and the deltas, but not Shock-Damage.
// The first rule derives it from Shock-Range, so even the plain read goes through the grammar.
constexpr char kGrammar[] =
    "Shock-Range A? |-> Shock-Damage SCALE 50 RANGE 0 A? 60 0 ;\n"
    "Push-Range A? Push-Delta-x B? Push-Delta-y C? |-> ArtificialExplosionPush 1 Push-Delta-x MUL B? SCALE 60 "
    "RANGE 0 A? 80 0 Push-Delta-y MUL C? SCALE 60 RANGE 0 A? 80 0 ;\n";

// A round's story system, a physics world and 16 grubs with bodies, each
// with the blast story that reaches it (its own target words included).
class DamageBed
{
public:
    DamageBed()
    {
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        // Tokens and Postmaster tables are static and outlive a bed. Every benchmark builds a new
        // bed in the same process, so they are emptied before the new Postmaster starts.
        StaticToken::ClearAll();
        Postmaster_ClearTables();
        m_pPost = new Postmaster();
        m_pPost->AddRef();
        m_pPost->Initialise();
        m_pPhysics = new PhysicsMan();
        m_pPhysics->AddRef();
        m_pPhysics->Initialise();
        // Archive and grammar get the same lexicon, so a word in a story and the same word in a
        // rule meet in one table. This has to come before CompileText, which reads the words.
        m_Archive.SetLexicon(&m_Lexicon);
        m_Grammar.SetLexicon(&m_Lexicon);
        // The lengths leave out the closing zero. sizeof gives the text's length only because both
        // are arrays; with a const char* it would give the size of a pointer.
        m_Grammar.CompileText(kWords, sizeof(kWords) - 1, kGrammar, sizeof(kGrammar) - 1);
        m_pHelper = std::make_unique<StoryHelper>(m_Archive, m_Grammar);
        // The words before the blast, shared as the game shares them.
        const StoryId Shot = m_pHelper->AddWords(
            ~0u, "Match Round 1 Turn 2 Source Team 0 Grub 1 Soldier InPlay Gadget Bazooka Payload Bazooka");
        for (int32_t i = 0; i < kGrubs; ++i)
        {
            Grub* pGrub = QorNewTask<Grub>();
            pGrub->AddRef();
            Grub::Data& d = pGrub->GetData();
            d.m_GrubIndex = i;
            // Unit and subclass together are different for every grub: grub 6 gets unit 2 and
            // subclass 1, grub 15 gets 3 and 3.
            d.m_UnitIndex = i % 4;
            d.m_HatedGrub = -1;
            pGrub->GetState().m_nSubclass = i / 4;
            pGrub->GetState().m_uFlags |= 1;
            pGrub->SetHealth(100);
            pGrub->CreateAvatar(kAS_Circle);
            pGrub->GetAvatar().Enable();
            pGrub->GetAvatar().SetMass(1.0f);
            m_Grubs.push_back(pGrub);
            // Ranges run from 5 for grub 0 to 50 for grub 15, all below the 60 and 80 that the two
            // rules name, so the grubs work with different numbers.
            const float fRange = 5.0f + 3.0f * static_cast<float>(i);
            m_pHelper->Open(Shot);
            m_pHelper->AddValues("Shock-Range", fRange, "Push-Range", fRange);
            // The push direction has length 1: 0.36 + 0.64 = 1.
            m_pHelper->AddValues("Push-Delta-x", 0.6f, "Push-Delta-y", 0.8f);
            m_pHelper->AddValue("Torque", 0.0f);
            pGrub->AddStoryTarget(m_pHelper.get());
            m_Stories.push_back(m_pHelper->Close());
        }
        // Each Open above starts from Shot, so the shared id can be let go only after the last
        // story is closed.
        m_pHelper->Release(Shot);
        // Stays logical until the destructor, so all timed loops run under this update type.
        TaskManager::SetUpdateType(kUpdateTypeLogical);
    }
    // Takes things down in order of use: stories go while the helper still exists, grubs before
    // the physics shuts down, and the helper before the archive and grammar it was built on, which
    // are members and go last.
    ~DamageBed()
    {
        TaskManager::SetUpdateType(kUpdateTypeNone);
        for (StoryId Id : m_Stories)
            m_pHelper->Release(Id);
        for (Grub* pGrub : m_Grubs)
            pGrub->Release();
        m_pHelper.reset();
        m_pPhysics->Shutdown();
        m_pPhysics->Release();
        m_pPost->Release();
        m_pEngine->Release();
    }

    StoryHelper& Helper() { return *m_pHelper; }
    // Parallel to m_Stories: entry i of one belongs to entry i of the other. The bed holds one
    // reference to each grub.
    std::vector<Grub*> m_Grubs;
    std::vector<StoryId> m_Stories;

private:
    TaskManager* m_pEngine = nullptr;
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    // Declared before the lexicon, which is constructed from it. Members are destroyed in reverse,
    // so the pool also outlasts the lexicon.
    StoryMemPool m_Pool;
    StoryLexicon m_Lexicon{m_Pool};
    StoryArchive m_Archive;
    StoryGrammar m_Grammar;
    std::unique_ptr<StoryHelper> m_pHelper;
};

void BM_GrubDamageApplyBlastTo16Grubs(benchmark::State& state)
{
    DamageBed bed;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kGrubs; ++i)
        {
            Grub* pGrub = bed.m_Grubs[i];
            // Drops what the previous pass left pending, so every pass applies its story from the
            // same start.
            pGrub->ClearPendingDamage();
            benchmark::DoNotOptimize(pGrub->ApplyStory(bed.m_Stories[i]));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGrubs);
}
BENCHMARK(BM_GrubDamageApplyBlastTo16Grubs);

void BM_GrubDamagePlainReadOf16Stories(benchmark::State& state)
{
    DamageBed bed;
    StoryHelper& rHelper = bed.Helper();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kGrubs; ++i)
        {
            float fValue = 0.0f;
            // Select and Reset form a pair around each read, so no selection is carried into the
            // next story.
            rHelper.Select(bed.m_Stories[i]);
            benchmark::DoNotOptimize(rHelper.GetNumber("Shock-Damage", fValue));
            benchmark::DoNotOptimize(fValue);
            rHelper.Reset();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGrubs);
}
BENCHMARK(BM_GrubDamagePlainReadOf16Stories);

void BM_GrubRecordsSaveAndLoad16(benchmark::State& state)
{
    DamageBed bed;
    std::vector<uint8_t> bytes(static_cast<size_t>(Grub::kDataSize) * kGrubs);
    for (auto _ : state)
    {
        // Both pointers advance by what each call returns, so the records lie end to end. The
        // buffer is large enough as long as no record takes more than kDataSize.
        uint8_t* p = bytes.data();
        for (Grub* pGrub : bed.m_Grubs)
            p += pGrub->SaveData(p);
        const uint8_t* q = bytes.data();
        for (Grub* pGrub : bed.m_Grubs)
            q += pGrub->LoadData(q);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GrubRecordsSaveAndLoad16);

void BM_GrubRecordsMemcpy16(benchmark::State& state)
{
    DamageBed bed;
    std::vector<uint8_t> bytes(static_cast<size_t>(Grub::kDataSize) * kGrubs);
    std::vector<uint8_t> images(bytes.size());
    {
        uint8_t* p = images.data();
        for (Grub* pGrub : bed.m_Grubs)
            p += pGrub->SaveData(p);
    }
    for (auto _ : state)
    {
        // Out to the buffer and back, record by record, as the save and
        // load do.
        for (int32_t i = 0; i < kGrubs; ++i)
            std::memcpy(bytes.data() + i * Grub::kDataSize, images.data() + i * Grub::kDataSize, Grub::kDataSize);
        // Makes the compiler treat the buffer as read and changed here, so it cannot fold the copy
        // out and the copy back into nothing.
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < kGrubs; ++i)
            std::memcpy(images.data() + i * Grub::kDataSize, bytes.data() + i * Grub::kDataSize, Grub::kDataSize);
        benchmark::DoNotOptimize(images.data());
        benchmark::ClobberMemory();
    }
    // Counts the buffer once per round trip, as the save-and-load benchmark does, so the two rates
    // compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GrubRecordsMemcpy16);
} // namespace
