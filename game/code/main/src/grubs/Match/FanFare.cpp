/*
 * Celebrates with a fixed pool of effects held in one function-local State: Create fills the
 * slots, Enable opens the gate, and each Update restarts at most one finished effect at a new
 * random place. Stop silences the sound and closes the gate but keeps the effects, so Enable can
 * resume with them, while Destroy unlinks and drops them. The draws in Update come from the shared
 * logic random stream, so their number and order are part of the game's behaviour.
 */
#include "grubs/Match/FanFare.h"

#include "grubs/Director/BadCameraMan.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"

namespace FanFare
{
namespace
{
constexpr const char* c_pszSound = "Fendle/Weapons/Fireworks";

struct State
{
    // A slot can be null when its effect could not be created, so readers check it first.
    QorPtr<BaseParticleEffect> apFireworks[kNumFireworks];
    QorPtr<BaseSound> pSound;
    // The task-tree parent the effects and the sound were added under.
    QorPtr<TaskObject> pParent;
    // Keeps Update from playing the sound again once it has been started; Create, Stop and Destroy
    // clear it.
    bool bSoundStarted = false;
    // On the clock of Now(); this time must be passed, not just reached, before the next launch.
    uint32_t uNextLaunch = 0;
    bool bCreated = false;
    bool bEnabled = false;
};

State& S()
{
    static State s_State;
    return s_State;
}

uint32_t Now()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

// Takes the object out of the task tree it was added to.
void Unlink(TaskObject* pChild)
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    State& s = S();
    // Only an object still under the stored parent is removed; one that has moved or was never
    // added is left alone.
    if (pChild && pTaskMan && s.pParent && pChild->GetParent() == s.pParent.Get())
        pTaskMan->RemoveChild(s.pParent.Get(), pChild);
}

void ReleaseFirework(QorPtr<BaseParticleEffect>& rFirework)
{
    if (!rFirework)
        return;
    // The slot's pointer keeps the object alive while it leaves the tree and gives up its effect,
    // so it is cleared last.
    Unlink(rFirework.Get());
    rFirework->ReleaseEffect();
    rFirework = nullptr;
}

void ReleaseSound()
{
    State& s = S();
    if (!s.pSound)
        return;
    s.pSound->Stop(0);
    Unlink(s.pSound.Get());
    s.pSound = nullptr;
}

// The camera the player looks through; the origin without one (a
// headless run), which moves only where the fireworks show, never what is
// drawn from the random stream.
XVector3f CameraPosition()
{
    const BadCameraMan* pSwitcher = BadCameraMan::GetInstance();
    return pSwitcher ? pSwitcher->GetRenderPosition() : XVector3f{0.0f, 0.0f, 0.0f};
}
} // namespace

const char* GetEffectName(uint32_t uIndex)
{
    static const char* const s_apszNames[kNumEffectNames] = {"FireworksFX", "FireworksBang0FX", "FireworksBang1FX",
                                                              "FireworksBang2FX", "FireworksBang3FX"};
    // Index 7 gives 7 % 5 = 2, "FireworksBang1FX"; the modulo keeps larger indices inside the
    // table.
    return s_apszNames[uIndex % kNumEffectNames];
}

void Create()
{
    State& s = S();
    s.uNextLaunch = 0;
    s.bCreated = true;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    s.pParent = pTaskMan ? pTaskMan->GetRoot() : nullptr;
    for (uint32_t i = 0; i < kNumFireworks; ++i)
    {
        QorPtr<BaseParticleEffect> pFirework(QorNewTask<BaseParticleEffect>());
        if (!QOR_CHECK(pFirework, "pFirework != 0 && \"Couldn't create particle effect\""))
            continue;
        // The old effect goes only once its replacement exists; after a failed creation the slot
        // keeps what it held.
        ReleaseFirework(s.apFireworks[i]);
        s.apFireworks[i] = pFirework;
        pFirework->Initialise();
        if (pTaskMan && s.pParent)
            pTaskMan->AddChild(s.pParent.Get(), pFirework.Get());
        pFirework->Load(GetEffectName(i));
        // In use from now on, so that the pool keeps it between launches
        // (checked initialised; the computer player's simulations skip it).
        if (!WorldIsSimulating())
            pFirework->Activate(false);
    }
    QorPtr<BaseSound> pSound = BaseSound::CreateChild(s.pParent.Get(), c_pszSound);
    ReleaseSound();
    s.pSound = pSound;
    s.bSoundStarted = false;
}

void Enable()
{
    S().bEnabled = true;
}

void Update()
{
    State& s = S();
    if (!s.bCreated || !s.bEnabled)
        return;
    if (s.pSound && !s.bSoundStarted && !s.pSound->IsPlaying())
    {
        s.pSound->Play(0);
        s.bSoundStarted = true;
    }
    const uint32_t uNow = Now();
    if (uNow <= s.uNextLaunch)
        return;
    const XVector3f camera = CameraPosition();
    uint32_t uFree = kNumFireworks;
    for (uint32_t i = 0; i < kNumFireworks && uFree == kNumFireworks; ++i)
    {
        const BaseParticleEffect* pFirework = s.apFireworks[i].Get();
        const int32_t nEnd = pFirework ? pFirework->GetData().EndTime : 0;
        // The clock is widened to 64 bits so that the signed end time is not converted to
        // unsigned, where a negative value would look like a very late time.
        if (pFirework && (nEnd == -1 || static_cast<int64_t>(uNow) > nEnd))
            uFree = i;
    }
    // With no free slot nothing is drawn and the launch time stays, so the next update tries
    // again.
    if (uFree == kNumFireworks)
        return;
    BaseParticleEffect& firework = *s.apFireworks[uFree];
    firework.Start();
    // These three draws are made for both kinds, though a rocket ignores dy and a bang ignores
    // fAngle. Skipping an unused one would shift every later number in the stream.
    const float dx = QorLogicRandFloat() * kSpreadX - kSpreadX * 0.5f;
    const float dy = QorLogicRandFloat() * kSpreadY - kSpreadY * 0.5f;
    const float fAngle = QorLogicRandFloat() * (2.0f * kMaxTilt) - kMaxTilt;
    if (IsBang(uFree))
    {
        firework.SetPosition(camera.x + dx, camera.y + dy, 0.0f);
        firework.SetRotation(0.0f, 0.0f, 0.0f);
    }
    else
    {
        // A rocket takes a fourth draw for its height, which does not follow the camera: a draw of
        // 0.5 gives 0.5 * 50 + 50 = 75.
        firework.SetPosition(camera.x + dx, QorLogicRandFloat() * kRocketRiseY + kRocketBaseY, 0.0f);
        firework.SetRotation(0.0f, 0.0f, fAngle);
    }
    // At time 1000 a draw of 399 gives 1649, so the next launch waits for an update later than
    // that.
    s.uNextLaunch = uNow + kMinLaunchInterval + static_cast<uint32_t>(QorLogicRandInt(kLaunchIntervalRange));
}

void Stop()
{
    State& s = S();
    if (s.pSound && s.pSound->IsPlaying())
        s.pSound->Stop(0);
    s.bSoundStarted = false;
    s.bEnabled = false;
}

void Destroy()
{
    State& s = S();
    s.bCreated = false;
    for (QorPtr<BaseParticleEffect>& rFirework : s.apFireworks)
        ReleaseFirework(rFirework);
    ReleaseSound();
    // Cleared after the releases, because Unlink needs the parent to take the objects out of the
    // tree.
    s.pParent = nullptr;
    s.bSoundStarted = false;
    s.bEnabled = false;
}

bool IsCreated()
{
    return S().bCreated;
}
bool IsEnabled()
{
    return S().bEnabled;
}
bool IsSoundStarted()
{
    return S().bSoundStarted;
}
uint32_t GetNextLaunchTime()
{
    return S().uNextLaunch;
}
BaseParticleEffect* GetFirework(uint32_t uIndex)
{
    return uIndex < kNumFireworks ? S().apFireworks[uIndex].Get() : nullptr;
}
bool IsBang(uint32_t uIndex)
{
    return uIndex < kNumFireworks && uIndex % kNumEffectNames != 0;
}
BaseSound* GetSound()
{
    return S().pSound.Get();
}
} // namespace FanFare
