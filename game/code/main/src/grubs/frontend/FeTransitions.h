// Screen transitions: a short fixed script of steps per kind of stack
// change (sounds, slides of the leaving and arriving screens, darkening
// under a dialog, fades and flights of the scenery), run one step per
// logical step by the runner, which waits between steps for what the
// previous step started. The slide and the darkening only send events;
// the screen forms draw them.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"

// The scripts the stack chooses from.
enum FeTransitionScript : int32_t
{
    kFeScript_PushStandard,
    kFeScript_PushFar,
    kFeScript_PushTitle,
    kFeScript_PushScenery,
    kFeScript_ReturnStandard,
    kFeScript_ReturnFar,
    kFeScript_ReturnScenery,
    kFeScript_DialogOpen,
    kFeScript_DialogSwap,
    kFeScript_DialogClose,
    kFeScript_Lobby,
};

// What the runner waits for before its next step.
enum FeTransitionWait : uint32_t
{
    kFeWait_Animations = 1,
    kFeWait_Background = 2,
    kFeWait_Foreground = 4,
    kFeWait_Fade = 8,
};

// The darkness of a screen under a dialog.
inline constexpr float kFeDarkness = 0.85f;

// Replaces the steps by the script's and makes the runner the stack's
// update.
void FeStartTransitionScript(FeTransitionScript eScript);
// One call of the runner (the stack's update while a script runs).
void FeRunTransition(float fMs);
uint32_t FeGetTransitionStepCount();

// The fade the runner waits on: running while the fade manager fades; a
// wait with no fade manager ends at once and one that outlasts its fade by
// a second ends with a report.
struct FeFadeLinks
{
    // Starts a colour fade of the layer (end, start colours; whole ms).
    void (*pfnFadeColour)(const float afEnd[4], const float afStart[4], uint32_t uMs, const char* pszLayer) = nullptr;
    // Null: there is no fade manager.
    bool (*pfnIsFading)() = nullptr;
    // The clock the fade manager fades by (milliseconds); null: the
    // transition's own steps. A scripted run steps the front end faster
    // than the real clock a fade runs by: its waits are measured by the
    // fade's clock.
    uint32_t (*pfnNowMs)() = nullptr;
    // The updates the fade manager has had; null: each of the runner's
    // steps counts as one.
    uint32_t (*pfnUpdateCount)() = nullptr;
};
void FeSetFadeLinks(const FeFadeLinks& links);
void FeStartFade(const float afEnd[4], const float afStart[4], float fMs, const char* pszLayer);
// True while the fade manager fades (false without one).
bool FeIsFading();

// The slide and the darkening.
bool FeIsAnimating();
void FeUpdateAnimations(float fMs);
// The slide's and the darkening's own updates (what FeUpdateAnimations
// calls in turn).
void FeUpdateSlide(float fMs);
void FeUpdateDarkening(float fMs);
void FeResetAnimations();
// Items may be null; out (true) or in, forward (true) or backward.
void FeStartSlide(Gui::BaseItemImpl* pScreen, Gui::BaseItemImpl* pDialog, float fMs, bool bOut, bool bForward,
                  uint32_t uUser);
void FeStartDarken(Gui::BaseItemImpl* pScreen, float fMs, bool bDarken);

bool FeIsTransitionWaiting();
bool FeIsTransitionWaitingFor(uint32_t uMask);
void FeAddTransitionWait(uint32_t uMask);
void FeClearTransitionWait();
