// The sound manager's play path (the limit check, then the audio layer
// without a device) against a direct PlayEvent of the same event; and 100
// sound entities' logical updates, each following a target, against a
// plain loop doing the same property reads and position writes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/TaskMan.h"
#include "platform/audio/XAudioEventSystem.h"
#include "sound/IXAudioManager.h"
#include "sound/XAudioManager.h"
#include "support/EngineStart.h"
#include "support/WaveFixture.h"

namespace
{
const char* const kEvent = "Fendle/HUD/Tick";

// A target answering "Pos3".
class Mover : public BaseEntity
{
public:
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t) override
    {
        rValue.SetVector3(m_f, 2.0f, 3.0f);
    }
    float m_f = 1.0f;
};

// The engine, a data root "audio:" with a tiny project, the task manager,
// the sound resource manager and a sound manager: made once.
struct AudioWorld
{
    AudioWorld()
    {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorStartEngineOnce();
        using namespace wavefixture;
        m_pFolder = new BenchRootFolder("audio");
        m_pFolder->Write("PC/short.wav", MakeWave(Tone(440.0, 0.5f, kAudioOutputRate, 0.05), kAudioOutputRate, 1));
        m_pFolder->Write("PC/Grubs.proj", "project Fendle\ngroup Fendle/HUD\nevent Tick\nsound short.wav\n"
                                          "event Loop\nloop 1\n3d 1\nsound short.wav\n");
        GameOptions::Init();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetGameClock(1000);
        m_pRes = QorNewTask<SoundResourceMan>();
        m_pRes->AddRef();
        m_pRes->LoadGroup("Fendle/HUD", SoundResourceMan::kMode_Game);
        m_pMan = QorNewTask<SoundMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    XAudioEventSystem* System()
    {
        return static_cast<XAudioManager*>(m_pRes->GetAudioManager())->GetEventSystem();
    }
    // Stops the fire-and-forget events and lets the layer drop them.
    void Drain()
    {
        System()->StopEvents(kEvent, true);
        System()->Update();
    }
    BenchRootFolder* m_pFolder;
    TaskMan* m_pTaskMan;
    SoundResourceMan* m_pRes;
    SoundMan* m_pMan;
};

AudioWorld& World()
{
    static AudioWorld* s_pWorld = new AudioWorld;
    return *s_pWorld;
}

// Both plays leave their events playing (no device drains them): every 64
// plays both loops stop and drop them, at the same cost.
void BM_SoundManPlaySoundWithParams(benchmark::State& state)
{
    AudioWorld& w = World();
    const XVector3f v(1.0f, 2.0f, 0.0f);
    uint32_t n = 0;
    for (auto _ : state)
    {
        w.m_pMan->PlaySoundWithParams(kEvent, v, 0, nullptr, nullptr);
        if (++n % 64 == 0)
            w.Drain();
    }
    w.Drain();
}
BENCHMARK(BM_SoundManPlaySoundWithParams);

void BM_DirectPlayEventReference(benchmark::State& state)
{
    AudioWorld& w = World();
    const XVector3f v(1.0f, 2.0f, 0.0f);
    const XString path(kEvent);
    uint32_t n = 0;
    for (auto _ : state)
    {
        w.m_pRes->GetAudioManager()->PlayEvent(path, &v, 0, 0, nullptr, nullptr, nullptr);
        if (++n % 64 == 0)
            w.Drain();
    }
    w.Drain();
}
BENCHMARK(BM_DirectPlayEventReference);

struct Followers
{
    Followers()
    {
        for (int i = 0; i < 100; ++i)
        {
            Mover* pMover = new Mover;
            pMover->AddRef();
            m_Movers.push_back(pMover);
            QorPtr<BaseSound> pSound = BaseSound::CreateChild(nullptr, "Fendle/HUD/Loop");
            pSound->SetTarget(pMover->GetHandle());
            pSound->Play(0);
            m_Sounds.push_back(pSound);
        }
    }
    std::vector<Mover*> m_Movers;
    std::vector<QorPtr<BaseSound>> m_Sounds;
};

Followers& GetFollowers()
{
    World();
    static Followers* s_pFollowers = new Followers;
    return *s_pFollowers;
}

void BM_BaseSoundUpdates100WithTargets(benchmark::State& state)
{
    Followers& f = GetFollowers();
    for (auto _ : state)
        for (QorPtr<BaseSound>& p : f.m_Sounds)
            p->LogicalUpdate(1000);
}
BENCHMARK(BM_BaseSoundUpdates100WithTargets);

void BM_PlainTargetReadsReference(benchmark::State& state)
{
    Followers& f = GetFollowers();
    for (auto _ : state)
        for (size_t i = 0; i < f.m_Sounds.size(); ++i)
        {
            BaseSound* p = f.m_Sounds[i].Get();
            TrackableValue value;
            if (p->GetInstance() && value.Peek(p->GetData().m_Target, PropertyCode::Pos3))
            {
                XVector3f v;
                value.GetVector3(v.x, v.y, v.z);
                p->GetInstance()->SetPosition(&v);
            }
        }
}
BENCHMARK(BM_PlainTargetReadsReference);
} // namespace
