/*
 * Plays the front end's screen transitions as queues of small timed steps. FeStartTransitionScript
 * fills the queue, and each call of FeRunTransition either waits or runs one step, until the queue
 * is empty and the transition is finished. A step that starts something lengthy sets bits in a
 * shared wait mask, which hold back the next step. The slide and the darkening run beside the
 * queue and must be pumped through their own update functions, or a wait for them does not end.
 * Fades and background moves go through links that may be unset.
 */
#include "grubs/frontend/FeTransitions.h"

#include <algorithm>
#include <deque>

#include "grubs/Gui/FeListControl.h"
#include "grubs/World/FadeMan.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeStackState.h"
#include "xbase/XDebug.h"

namespace
{
// One entry of a script. The value is a length in milliseconds for the timed actions; the others
// ignore it and get 0.
struct Step
{
    void (*pfnAction)(float fValue);
    float fValue;
};

std::deque<Step> g_Steps;
uint32_t g_uWait = 0;
FeFadeLinks g_Fade;
// The fade the runner waits for: its length, the steps' time it has waited
// (the clock without the fade's own) and the checks made.
float g_fFadeLength = 0.0f;
float g_fFadeWaited = 0.0f;
uint32_t g_uFadeChecks = 0;
FadeWait g_FadeWait;

uint32_t FadeNowMs()
{
    return g_Fade.pfnNowMs ? g_Fade.pfnNowMs() : static_cast<uint32_t>(g_fFadeWaited);
}

void BeginFadeWait(float fMs)
{
    g_fFadeLength = fMs;
    // The waited time has to be zeroed before Begin, because FadeNowMs returns it as the clock
    // when no clock is linked.
    g_fFadeWaited = 0.0f;
    g_uFadeChecks = 0;
    g_FadeWait.Begin(FadeNowMs());
}

// The slide and the darkening. They hold their items: a transition started
// over a running one replaces the stack's slots while these still run.
struct Slide
{
    Gui::BaseItem screen, dialog;
    float fRemaining = 0.0f, fDuration = 0.0f;
    void (*pfnUpdate)(float fMs) = nullptr;
};
Slide g_Slide;

struct Darken
{
    Gui::BaseItem screen;
    float fRemaining = 0.0f, fDuration = 0.0f;
    void (*pfnUpdate)(float fMs) = nullptr;
};
Darken g_Darken;

// The share done, from 0 to 1: with 50 of 200 ms left it is 0.75. An overshoot below zero is
// clamped to 1, and a length of 0 counts as done instead of dividing by zero.
float Progress(float fRemaining, float fDuration)
{
    return fDuration > 0.0f ? std::clamp(1.0f - fRemaining / fDuration, 0.0f, 1.0f) : 1.0f;
}

// Tells both items that the slide is over and hides them if they went out. The references are
// dropped only after the loop, as it works on bare pointers; clearing the update function is what
// ends the animation wait.
void EndSlide(bool bOut)
{
    for (Gui::BaseItemImpl* pItem : {g_Slide.screen.Get(), g_Slide.dialog.Get()})
    {
        FeSendItemEvent(pItem, bOut ? 37 : 43);
        if (bOut && pItem)
            pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    }
    g_Slide.screen = nullptr;
    g_Slide.dialog = nullptr;
    g_Slide.pfnUpdate = nullptr;
}

// The end comes one update after the last progress event, so the items receive a full 1 first. A
// 100 ms slide in steps of 40 sends 0.4, 0.8 and 1, and ends on the fourth update. A slide of
// length 0 ends on its first update without a progress event.
void UpdateSlide(float fMs, bool bOut)
{
    if (g_Slide.fRemaining <= 0.0f)
        return EndSlide(bOut);
    g_Slide.fRemaining -= fMs;
    const float fProgress = Progress(g_Slide.fRemaining, g_Slide.fDuration);
    for (Gui::BaseItemImpl* pItem : {g_Slide.screen.Get(), g_Slide.dialog.Get()})
        FeSendDataEvent(pItem, bOut ? 36 : 42, fProgress);
}

void UpdateSlideOut(float fMs)
{
    UpdateSlide(fMs, true);
}

void UpdateSlideIn(float fMs)
{
    UpdateSlide(fMs, false);
}

void UpdateDarkening(float fMs, bool bDarken)
{
    if (g_Darken.fRemaining <= 0.0f)
    {
        // The exact end level is sent once more here, which also covers a length of 0, where no
        // progress was sent.
        FeSendDataEvent(g_Darken.screen.Get(), 45, bDarken ? kFeDarkness : 0.0f);
        g_Darken.screen = nullptr;
        g_Darken.pfnUpdate = nullptr;
        return;
    }
    g_Darken.fRemaining -= fMs;
    const float fProgress = Progress(g_Darken.fRemaining, g_Darken.fDuration);
    // Darkening climbs from 0 to kFeDarkness and brightening runs the same line backwards: at a
    // quarter of the time they stand at 0.25 and 0.75 of it.
    FeSendDataEvent(g_Darken.screen.Get(), 45, bDarken ? kFeDarkness * fProgress : kFeDarkness - kFeDarkness * fProgress);
}

void UpdateDarken(float fMs)
{
    UpdateDarkening(fMs, true);
}

void UpdateBrighten(float fMs)
{
    UpdateDarkening(fMs, false);
}

// A fade still waited for: none without a fade manager; one that outlasts
// its length by a second and is stuck (FadeWait) is given up with a report
// (a fade manager that is not pumped, such as a headless run's, would hold
// the interface forever). Without the manager's update count each check
// counts as one.
bool IsFadeRunning(float fMs)
{
    if (!g_Fade.pfnIsFading || !g_Fade.pfnIsFading())
        return false;
    g_fFadeWaited += fMs;
    const uint32_t uUpdates = g_Fade.pfnUpdateCount ? g_Fade.pfnUpdateCount() : g_uFadeChecks;
    ++g_uFadeChecks;
    // The limit is the fade's length plus 1000 ms, so a 500 ms fade can be given up only after
    // 1500 ms. A fade found stuck makes the check below return false, and the runner moves on as
    // if it had ended.
    const bool bStuck = g_FadeWait.IsStuck(FadeNowMs(), static_cast<uint32_t>(g_fFadeLength) + 1000u, uUpdates);
    return QOR_CHECK(!bStuck, "the transition's fade did not end");
}

FeStackState& S()
{
    return FeStack();
}

uint32_t User()
{
    // Without a user, nUser is -1 and the events carry 0xFFFFFFFF.
    return static_cast<uint32_t>(S().nUser);
}

// --- Steps -----------------------------------------------------------------

void StepScreenIn(float)
{
    FePlaySound("Fendle/Frontend/FE_ScreenIn");
}
void StepScreenOut(float)
{
    FePlaySound("Fendle/Frontend/FE_ScreenOut");
}
void StepMenuIn(float)
{
    FePlaySound("Fendle/Frontend/FE_MenuIn");
}
void StepMenuOut(float)
{
    FePlaySound("Fendle/Frontend/FE_MenuOut");
}

// The four slide steps differ in the slots they move and in the direction. Each adds the animation
// wait, so the next step starts only when the items have arrived or left.
void StepSlideOutForward(float fMs)
{
    FeStartSlide(S().outScreen.Get(), S().outDialog.Get(), fMs, true, true, User());
    FeAddTransitionWait(kFeWait_Animations);
}
void StepSlideOutBackward(float fMs)
{
    FeStartSlide(S().outScreen.Get(), S().outDialog.Get(), fMs, true, false, User());
    FeAddTransitionWait(kFeWait_Animations);
}
void StepSlideInForward(float fMs)
{
    FeStartSlide(S().inScreen.Get(), S().inDialog.Get(), fMs, false, true, User());
    FeAddTransitionWait(kFeWait_Animations);
}
void StepSlideInBackward(float fMs)
{
    FeStartSlide(S().inScreen.Get(), S().inDialog.Get(), fMs, false, false, User());
    FeAddTransitionWait(kFeWait_Animations);
}

// Neither darkening step waits. The slide step after it starts on the next call, so both run
// together, and the slide's wait covers both.
void StepDarkenOut(float fMs)
{
    FeStartDarken(S().outScreen.Get(), fMs, true);
}
void StepBrightenIn(float fMs)
{
    FeStartDarken(S().inScreen.Get(), fMs, false);
}

// Gives the screen under a closing dialog its entering events. It does not slide in, so
// FeStartSlide does not send them; StepSettleTop later sends the event that would end a slide in.
void StepEnterTop(float)
{
    Gui::BaseItemImpl* pTop = FeGetScreenItem(FeGetEnterTopIndex());
    FeSendUserEvent(pTop, 38, User());
    FeSendUserEvent(pTop, 41, User());
}
void StepSettleTop(float)
{
    FeSendItemEvent(FeGetScreenItem(FeGetEnterTopIndex()), 43);
}

void StepFadeFromBlack(float fMs)
{
    static const float c_Clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float c_Black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FeStartFade(c_Clear, c_Black, fMs, "PostProcess:Fade");
    FeAddTransitionWait(kFeWait_Fade);
}

void BackFade(bool bCover, float fMs)
{
    if (FeGetStackLinks().pfnFadeBackground)
        FeGetStackLinks().pfnFadeBackground(bCover, fMs);
    // The fade is the background's; the wait ends with the fade.
    BeginFadeWait(fMs);
    FeAddTransitionWait(kFeWait_Background | kFeWait_Fade);
}
void StepBackFadeClear(float fMs)
{
    BackFade(false, fMs);
}
void StepBackFadeCover(float fMs)
{
    // The camera gets twice the length because the clearing fade of the same length follows: with
    // 500 ms each, one move of 1000 ms spans both.
    FeStartIntroCamMove(2.0f * fMs);
    BackFade(true, fMs);
}

// Adds no wait, so the move goes on while the slides of the following steps run.
void StepSceneryMove(float fMs)
{
    if (FeGetStackLinks().pfnMoveBackground)
        FeGetStackLinks().pfnMoveBackground(S().inScreen.Get(), fMs);
    FeStartIntroCamMove(fMs);
}

void TrackBackground(float fMs)
{
    if (FeGetStackLinks().pfnTrackBackground)
        FeGetStackLinks().pfnTrackBackground(fMs);
}
void StepTunnelExit(float fMs)
{
    FeTunnelExit();
    TrackBackground(fMs / 2.0f);
    FeAddTransitionWait(kFeWait_Foreground);
}
void StepTunnelEntry(float fMs)
{
    FeTunnelEntry(fMs);
    TrackBackground(fMs / 2.0f);
    FeAddTransitionWait(kFeWait_Foreground);
}

void StepApplyBackground(float)
{
    if (FeGetStackLinks().pfnApplyBackground && S().inScreen.IsValid())
        FeGetStackLinks().pfnApplyBackground(S().inScreen.Get(), User());
}

// Removes the entry below the new screen once the fade is over, leaving that screen alone at the
// bottom of the stack.
void StepDropTitle(float)
{
    FeStackState& s = S();
    if (!QOR_CHECK(s.nDepth == 2, "g_nScreenDepth == 2"))
        return;
    FeKillEntry(s.aStack[0]);
    s.aStack[0] = s.aStack[1];
    // The copy above took the item's reference along, so the slot is only blanked here; killing it
    // would drop a reference that entry 0 now holds.
    s.aStack[1] = FeScreenStackEntry();
    s.nDepth = 1;
}

void StepRebuildLobby(float)
{
    FeRebuildLobby();
}

// Builds the step list for a transition of base time t. A t of 1000 gives slides of 250 ms and
// fades or tunnel halves of 500. In the standard, far and lobby scripts the background is changed
// between the two halves.
std::deque<Step> Script(FeTransitionScript eScript, float t)
{
    const float q = t / 4.0f, h = t / 2.0f;
    switch (eScript)
    {
    case kFeScript_PushStandard:
        return {{&StepScreenOut, 0}, {&StepSlideOutForward, q}, {&StepTunnelEntry, h}, {&StepApplyBackground, 0},
                {&StepTunnelExit, h}, {&StepScreenIn, 0},       {&StepSlideInForward, q}};
    case kFeScript_PushFar:
        return {{&StepScreenOut, 0},   {&StepSlideOutForward, q}, {&StepBackFadeCover, h}, {&StepApplyBackground, 0},
                {&StepBackFadeClear, h}, {&StepScreenIn, 0},      {&StepSlideInForward, q}};
    case kFeScript_PushTitle:
        return {{&StepApplyBackground, 0}, {&StepSlideInForward, 0}, {&StepFadeFromBlack, h}, {&StepDropTitle, 0}};
    // The scenery moves for t / 2, which matches the two slides of t / 4 that run meanwhile.
    case kFeScript_PushScenery:
        return {{&StepSceneryMove, h},
                {&StepScreenOut, 0},
                {&StepSlideOutForward, q},
                {&StepScreenIn, 0},
                {&StepSlideInForward, q}};
    case kFeScript_ReturnStandard:
        return {{&StepScreenOut, 0}, {&StepSlideOutBackward, q}, {&StepTunnelEntry, h}, {&StepApplyBackground, 0},
                {&StepTunnelExit, h}, {&StepScreenIn, 0},        {&StepSlideInBackward, q}};
    case kFeScript_ReturnFar:
        return {{&StepScreenOut, 0},    {&StepSlideOutBackward, q}, {&StepBackFadeCover, h}, {&StepApplyBackground, 0},
                {&StepBackFadeClear, h}, {&StepScreenIn, 0},        {&StepSlideInBackward, q}};
    case kFeScript_ReturnScenery:
        return {{&StepSceneryMove, h},
                {&StepScreenOut, 0},
                {&StepSlideOutBackward, q},
                {&StepScreenIn, 0},
                {&StepSlideInBackward, q}};
    case kFeScript_DialogOpen:
        return {{&StepMenuIn, 0}, {&StepDarkenOut, q}, {&StepSlideInForward, q}};
    case kFeScript_DialogSwap:
        return {{&StepMenuOut, 0}, {&StepSlideOutBackward, q}, {&StepMenuIn, 0}, {&StepSlideInForward, q}};
    // The screen below is entered before it brightens, and settled only after the dialog has slid
    // out.
    case kFeScript_DialogClose:
        return {{&StepMenuOut, 0},
                {&StepEnterTop, 0},
                {&StepBrightenIn, q},
                {&StepSlideOutBackward, q},
                {&StepSettleTop, 0}};
    case kFeScript_Lobby:
        return {{&StepScreenOut, 0},       {&StepSlideOutForward, q}, {&StepBackFadeCover, h},
                {&StepRebuildLobby, 0},    {&StepApplyBackground, 0}, {&StepBackFadeClear, h},
                {&StepScreenIn, 0},        {&StepSlideInForward, q}};
    }
    // An unknown script has no steps, so the runner finishes the transition on its next call.
    return {};
}
} // namespace

// Replaces whatever steps and waits were left. The stack's fTime is read here, once, so it must be
// set before the call; a slide already running is not stopped.
void FeStartTransitionScript(FeTransitionScript eScript)
{
    FeClearTransitionWait();
    g_Steps = Script(eScript, FeStack().fTime);
    FeStack().pfnUpdate = &FeRunTransition;
}

// Called with the time passed since the last step. A wait that ends lets the next step run in the
// same call, while a step without a wait still takes a call of its own. The transition is finished
// in a further call after the last step's wait.
void FeRunTransition(float fMs)
{
    if (g_uWait & kFeWait_Fade)
    {
        if (IsFadeRunning(fMs))
            return;
        // Clears the whole mask, not just the fade's bit. BackFade sets background and fade
        // together, and the end of the fade therefore lifts both.
        g_uWait = 0;
    }
    if (g_uWait & kFeWait_Animations)
    {
        if (FeIsAnimating())
            return;
        g_uWait = 0;
    }
    if (g_uWait & kFeWait_Foreground)
    {
        if (FeIsForegroundUpdating())
            return;
        g_uWait = 0;
    }
    if (g_uWait & kFeWait_Background)
    {
        if (FeGetStackLinks().pfnIsBackgroundUpdating && FeGetStackLinks().pfnIsBackgroundUpdating())
            return;
        g_uWait = 0;
    }
    if (!g_Steps.empty())
    {
        const Step step = g_Steps.front();
        // Taken off the queue before it runs, so an action that clears or refills the queue does
        // not lose a step to a late pop.
        g_Steps.pop_front();
        step.pfnAction(step.fValue);
        return;
    }
    FeFinishTransition();
}

uint32_t FeGetTransitionStepCount()
{
    return static_cast<uint32_t>(g_Steps.size());
}

void FeSetFadeLinks(const FeFadeLinks& links)
{
    g_Fade = links;
}

void FeStartFade(const float afEnd[4], const float afStart[4], float fMs, const char* pszLayer)
{
    BeginFadeWait(fMs);
    // A negative length becomes 0, since converting a negative float to an unsigned integer is
    // undefined.
    if (g_Fade.pfnFadeColour)
        g_Fade.pfnFadeColour(afEnd, afStart, fMs > 0.0f ? static_cast<uint32_t>(fMs) : 0u, pszLayer);
}

bool FeIsFading()
{
    return g_Fade.pfnIsFading && g_Fade.pfnIsFading();
}

// The update functions double as the running marks: each is set when its animation starts and
// cleared when it ends.
bool FeIsAnimating()
{
    return g_Slide.pfnUpdate != nullptr || g_Darken.pfnUpdate != nullptr;
}

void FeUpdateAnimations(float fMs)
{
    FeUpdateSlide(fMs);
    FeUpdateDarkening(fMs);
}

void FeUpdateSlide(float fMs)
{
    if (g_Slide.pfnUpdate)
        g_Slide.pfnUpdate(fMs);
}

void FeUpdateDarkening(float fMs)
{
    if (g_Darken.pfnUpdate)
        g_Darken.pfnUpdate(fMs);
}

// Drops the held items, the steps left and the wait at once. No end events are sent and no item is
// hidden.
void FeResetAnimations()
{
    g_Slide = Slide();
    g_Darken = Darken();
    g_Steps.clear();
    g_uWait = 0;
}

// Either item may be null and is then passed over. The items hear first that they enter or leave,
// then in which direction.
void FeStartSlide(Gui::BaseItemImpl* pScreen, Gui::BaseItemImpl* pDialog, float fMs, bool bOut, bool bForward,
                  uint32_t uUser)
{
    QOR_CHECK(g_Slide.pfnUpdate == nullptr, "g_Update == 0");
    g_Slide.fRemaining = g_Slide.fDuration = fMs;
    g_Slide.screen = pScreen;
    g_Slide.dialog = pDialog;
    const int32_t nDirection = bOut ? (bForward ? 35 : 34) : (bForward ? 39 : 40);
    for (Gui::BaseItemImpl* pItem : {pScreen, pDialog})
    {
        FeSendUserEvent(pItem, bOut ? 33 : 38, uUser);
        FeSendUserEvent(pItem, nDirection, uUser);
        // Outgoing items are marked visible too, as they must be seen until EndSlide hides them.
        if (pItem)
            pItem->ModifyFlags(0, Gui::kBaseFlag_Visible);
    }
    g_Slide.pfnUpdate = bOut ? &UpdateSlideOut : &UpdateSlideIn;
}

void FeStartDarken(Gui::BaseItemImpl* pScreen, float fMs, bool bDarken)
{
    QOR_CHECK(g_Darken.pfnUpdate == nullptr, "g_UpdateDarken == 0");
    if (!QOR_CHECK(pScreen != nullptr, "Screen.IsValid()"))
        return;
    g_Darken.fRemaining = g_Darken.fDuration = fMs;
    g_Darken.screen = pScreen;
    // Sends the starting level right away, so the screen does not show a wrong shade until the
    // first update.
    FeSendDataEvent(pScreen, 45, bDarken ? 0.0f : kFeDarkness);
    pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible);
    g_Darken.pfnUpdate = bDarken ? &UpdateDarken : &UpdateBrighten;
}

bool FeIsTransitionWaiting()
{
    return g_uWait != 0;
}

bool FeIsTransitionWaitingFor(uint32_t uMask)
{
    return (g_uWait & uMask) != 0;
}

// Adds to the waits already set. A bit set while its source is idle costs nothing: the runner
// clears it on its next call and goes on.
void FeAddTransitionWait(uint32_t uMask)
{
    g_uWait |= uMask;
}

void FeClearTransitionWait()
{
    g_uWait = 0;
}
