/*
 * Keeps one pause count, and does work only when it leaves zero or returns to it; the calls
 * between just move the number. The first pause walks the root's direct children, remembers those
 * it puts to sleep, then handles sound, the HUD proxy and the particle effects, and the last
 * resume works from that remembered list. The mode is read at both ends, so it decides what a
 * pause freezes and what the matching resume releases. The HUD proxy must be created after the
 * task tree has a root, and takes part only between its creation and its destruction.
 */
#include "grubs/InGame/InGameTime.h"

#include <vector>

#include "grubs/InGame/InGameIds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "particles/XPfxEmitterGeom.h"
#include "sound/IXAudioManager.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

namespace
{
int32_t g_Refs = 0;
uint32_t g_Mode = InGameTime::kMode_Full;
// Not owned: the task tree holds the proxy.
TaskObject* g_pHudProxy = nullptr;
// The top-level tasks the first pause suspended (each held until the
// resume), so the resume wakes exactly those and leaves alone tasks that
// were asleep before the pause.
std::vector<QorPtr<TaskObject>> g_Suspended;

template <class Fn>
void ForTopLevelTasks(Fn fn)
{
    TaskMan* pTasks = TaskMan::GetInstance();
    TaskObject* pRoot = pTasks ? pTasks->GetRoot() : nullptr;
    if (!pRoot)
        return;
    // Each visited task is held, and its next sibling taken before it is
    // let go, so a task leaving the tree during the walk ends nothing.
    QorPtr<TaskObject> pTask(pRoot->GetFirstChild());
    while (pTask)
    {
        fn(pTask.Get());
        QorPtr<TaskObject> pNext(pTask->GetNextSibling());
        pTask = pNext;
    }
}

void AudioCategory(uint32_t uCategory, bool bPause)
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pSound ? pSound->GetAudioManager() : nullptr;
    if (!pAudio)
        return;
    if (bPause)
        pAudio->PauseCategory(uCategory);
    else
        pAudio->ResumeCategory(uCategory);
}

InGameTime::SoundCategoryFn g_pfnSound = &AudioCategory;

// The next instance is read from the effect after the callback has run, so the callback must not
// destroy the effect it is given.
template <class Fn>
void ForParticleEffects(Fn fn)
{
    for (Qor_IdObjectRootBase* p = XPfxParticleEffect::c_class.GetFirstInstance(); p; p = p->m_pNextInstance)
        fn(static_cast<XPfxParticleEffect*>(static_cast<XContainer*>(p)));
}

// The match spec's network flag counts only while the game state is in a match.
bool IsNetworkMatch()
{
    GameState* pState = GameState::GetInstance();
    return pState && pState->GetCurrent() == kGameState_InMatch && MatchSpec::GetIsNetworkGame();
}
} // namespace

namespace InGameTime
{
void Pause()
{
    ++g_Refs;
    QOR_CHECK(g_Refs > 0, "g_Refs > 0");
    // Nested pauses stop here, so a top-level task added during a pause is not put to sleep by a
    // later one. With two pauses the count is 2; the first resume leaves 1 and wakes nothing, the
    // second reaches 0 and wakes the list.
    if (g_Refs != 1)
        return;
    g_Suspended.clear();
    ForTopLevelTasks([](TaskObject* pTask) {
        if (!pTask->IsSuspended())
        {
            g_Suspended.emplace_back(pTask);
            pTask->Suspend();
        }
    });
    // A network match keeps its sound: the other peers play on.
    if (!IsNetworkMatch())
    {
        g_pfnSound(kAudioCategorySFX, true);
        g_pfnSound(kAudioCategorySpeech, true);
    }
    if (g_Mode != kMode_Full)
        return;
    // Woken after the walk above: the proxy is a top-level task itself, and the walk would put it
    // back to sleep if it were awake by then.
    if (g_pHudProxy)
        g_pHudProxy->Resume();
    ForParticleEffects([](XPfxParticleEffect* pEffect) { pEffect->Pause(); });
}

void Resume()
{
    if (!QOR_CHECK(g_Refs > 0, "g_Refs > 0"))
        return;
    if (--g_Refs != 0)
        return;
    for (QorPtr<TaskObject>& pTask : g_Suspended)
        pTask->Resume();
    g_Suspended.clear();
    // Resumed without asking whether this is a network match, since the answer may have changed
    // since the pause and a category paused then must not stay silent.
    g_pfnSound(kAudioCategorySFX, false);
    g_pfnSound(kAudioCategorySpeech, false);
    if (g_pHudProxy)
        g_pHudProxy->Suspend();
    if (g_Mode != kMode_Full)
        return;
    ForParticleEffects([](XPfxParticleEffect* pEffect) { pEffect->Resume(); });
}

int32_t GetRefs()
{
    return g_Refs;
}

uint32_t GetMode()
{
    return g_Mode;
}

void SetMode(uint32_t uMode)
{
    if (uMode == g_Mode)
        return;
    QOR_CHECK((uMode == kMode_Full) || (g_Refs == 0), "(Mode == kMode_Full) || (g_Refs == 0)");
    g_Mode = uMode;
}

void CreateHudProxy()
{
    QOR_CHECK(g_pHudProxy == nullptr, "g_pHudProxy == 0");
    TaskMan* pTasks = TaskMan::GetInstance();
    Rezur* pRezur = QorGetRezur();
    if (!pTasks || !pTasks->GetRoot() || !pRezur || g_pHudProxy)
        return;
    IXUnknown* pUnknown = pRezur->CreateInstance(CLSID_HudProxy);
    TaskObject* pProxy = dynamic_cast<TaskObject*>(pUnknown);
    if (!pProxy)
    {
        // Nothing holds the new object yet, so taking and dropping one reference lets its count
        // fall to zero.
        if (pUnknown)
        {
            pUnknown->AddRef();
            pUnknown->Release();
        }
        return;
    }
    // Holds the proxy through its set-up; if the tree refuses it, this reference goes on return
    // and the global stays null.
    QorPtr<TaskObject> pHeld(pProxy);
    pProxy->Initialise();
    if (!pTasks->AddChild(pTasks->GetRoot(), pProxy))
        return;
    g_pHudProxy = pProxy;
    pProxy->Suspend();
}

void DestroyHudProxy()
{
    TaskMan* pTasks = TaskMan::GetInstance();
    if (g_pHudProxy && pTasks && g_pHudProxy->GetParent())
        pTasks->RemoveChild(g_pHudProxy->GetParent(), g_pHudProxy);
    // Cleared even when nothing was removed, because the pointer owns nothing and must not outlive
    // the tree's reference.
    g_pHudProxy = nullptr;
}

TaskObject* GetHudProxy()
{
    return g_pHudProxy;
}

void SetSoundCategoryFn(SoundCategoryFn pfn)
{
    // Never left null, so pause and resume call it unchecked.
    g_pfnSound = pfn ? pfn : &AudioCategory;
}

bool IsPausedForTaskMan()
{
    return g_Refs != 0;
}
} // namespace InGameTime

namespace InGameHelper
{
void SetPaused(bool bPaused)
{
    if (bPaused)
        InGameTime::Pause();
    else
        InGameTime::Resume();
}

bool IsPaused()
{
    return g_Refs != 0;
}

bool IsPausedInNetworkMode()
{
    return g_Refs != 0 && g_Mode == InGameTime::kMode_Network;
}
} // namespace InGameHelper
