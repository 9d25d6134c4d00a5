// The director's casting: one play request over 512 registered actors and a
// library of 16-track scenes whose criteria only a few actors meet (and the
// stop that frees the slot again), against the same number of property
// peeks issued in a plain loop over the actors. Target: within 3x.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "grubs/Director/DirectorService.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/Trackable.h"
#include "script/ScriptDatum.h"
#include "xapp/BaseTask.h"

namespace
{
// Counts peeks answered by the actors of this program; only the difference across one play is
// used.
uint64_t g_uPeeks = 0;

class BenchActor : public Trackable
{
public:
    // Spreads the actors on a grid, 40 to a row and 25 units apart, and flags a few. Actor 69 has
    // 69 % 32 = 5, so it gets 0x100, and stands at (725, 25). No actor gets both flags, as i % 64
    // == 9 rules out i % 32 == 5.
    explicit BenchActor(uint32_t i)
        : m_uFlags((i % 32 == 5 ? 0x100u : 0u) | (i % 64 == 9 ? 0x2u : 0u)), m_fX(float(i % 40) * 25.0f),
          m_fY(float(i / 40) * 25.0f)
    {
    }
    void Peek(const uint32_t& uCode, TrackableValue& v, uint8_t) override
    {
        // Counted before the code is looked at, so a peek for a property answered with the default
        // 0 counts too.
        ++g_uPeeks;
        if (uCode == PropertyCode::Type)
            v.SetInt32(2);
        else if (uCode == PropertyCode::Flag)
            v.SetUint32(m_uFlags);
        else if (uCode == PropertyCode::Scen)
            v.SetInt32(m_nScene);
        else if (uCode == PropertyCode::Pos2)
            v.SetVector2(m_fX, m_fY);
        else if (uCode == PropertyCode::LDir)
            v.SetVector3(1.0f, 0.0f, 0.0f);
        else
            v.SetInt32(0);
    }
    // The scene number is the one property that can be written; later peeks return what was
    // stored, so it carries over from one play to the next.
    void Poke(const uint32_t& uCode, TrackableValue& v, uint8_t) override
    {
        if (uCode == PropertyCode::Scen)
            m_nScene = v.GetInt32();
        else
            v.SetNoComment();
    }

private:
    uint32_t m_uFlags;
    float m_fX, m_fY;
    int32_t m_nScene = -1;
};

struct World
{
    World()
    {
        Script::Datum::Init();
        Property::SetMode(Property::kMode_Logical);
        m_pDirector = QorNewTask<DirectorService>();
        m_pDirector->AddRef();
        // Four scenes of 16 tracks: on-screen actors for most tracks, a
        // targeted one, one nearest to the first; the group rotates.
        std::string scenes, entries;
        // The names S0 to S3 go into both the category's entries and the scene data, and must
        // agree there. Tracks 3 and 7 replace the default criteria instead of adding to them.
        for (int s = 0; s < 4; ++s)
        {
            const std::string name = "S" + std::to_string(s);
            entries += "E = \"" + name + "\"; ";
            scenes += name + " = { TrackCount = 16; ";
            for (int t = 0; t < 16; ++t)
            {
                std::string criteria = "OnScreen = true; Safe = true;";
                if (t == 3)
                    criteria = "Targeted = true;";
                if (t == 7)
                    criteria = "Near = 0; OnScreen = true;";
                scenes += "Track = { Criteria = { " + criteria + " } Event = { Type = \"LookAtCamera\"; Time = 0; } } ";
            }
            scenes += "} ";
        }
        const std::string text =
            "L = { CategoryList = { TestCategory = { G = { " + entries + "} } } SceneData = { " + scenes + "} }";
        m_pDirector->LoadSceneLibraryText(text.c_str());
        for (uint32_t i = 0; i < DirectorService::kActors_Max; ++i)
        {
            m_Actors.push_back(std::make_unique<BenchActor>(i));
            m_pDirector->AddActor(m_Actors.back()->GetHandle());
        }
        // The peeks of one request and its stop.
        const uint64_t uBefore = g_uPeeks;
        // An untimed play measures the peek count that sets the length of the plain loop. One
        // sample stands for all four scenes, whose tracks are built alike.
        Play();
        m_uPeeksPerPlay = g_uPeeks - uBefore;
    }
    void Play()
    {
        benchmark::DoNotOptimize(m_pDirector->PlayScene("TestCategory", TrackableHandle()));
        m_pDirector->StopAll();
    }

    DirectorService* m_pDirector = nullptr;
    std::vector<std::unique_ptr<BenchActor>> m_Actors;
    uint64_t m_uPeeksPerPlay = 0;
};

// Built on the first call and shared, so both benchmarks use the same actors and the same peek
// count, and the setup stays outside the timed loops.
World& GetWorld()
{
    static World s_World;
    return s_World;
}

void BM_PlaySceneCasting(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        w.Play();
    state.counters["peeks"] = double(w.m_uPeeksPerPlay);
}

void BM_PlainPeekLoop(benchmark::State& state)
{
    World& w = GetWorld();
    const uint32_t uActors = static_cast<uint32_t>(w.m_Actors.size());
    const uint32_t aCodes[3] = {PropertyCode::Scen, PropertyCode::Type, PropertyCode::Flag};
    for (auto _ : state)
    {
        int32_t nSum = 0;
        // Actor and code advance together. With 512 actors, which 3 does not divide, actor 0 is
        // asked for Scen at i = 0, Flag at i = 512 and Type at i = 1024.
        for (uint64_t i = 0; i < w.m_uPeeksPerPlay; ++i)
        {
            TrackableValue v;
            // Flags are answered as unsigned, so the type is checked before GetInt32; the peek
            // itself is made either way.
            if (v.Peek(w.m_Actors[i % uActors]->GetHandle(), aCodes[i % 3]) && v.GetType() == TrackableValue::kt_Int32)
                nSum += v.GetInt32();
        }
        benchmark::DoNotOptimize(nSum);
    }
    state.counters["peeks"] = double(w.m_uPeeksPerPlay);
}
} // namespace

BENCHMARK(BM_PlaySceneCasting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPeekLoop)->Unit(benchmark::kMicrosecond);
