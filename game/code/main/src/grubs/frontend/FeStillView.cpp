/*
 * Decides whether the front end's picture is at rest and logs the moments a benchmark needs. The
 * stillness test joins the states of the stack, the animations, the fade, the foreground, the
 * background, the title and the toys. FeNoteViewState polls it and remembers the last screen
 * noted, so that each arrival gives at most one "on top" line and one "still" line. The frame
 * counts in those lines come from the OpenGL render manager.
 */
#include "grubs/frontend/FeStillView.h"

#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FrontendUnit.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "grubs/frontend/ToyParticle.h"
#include "xbase/XLogStream.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
// The screen last noted and whether it was noted still.
uint32_t g_uNotedScreen = 0;
bool g_bNotedStill = false;

// A toy whose picture changes on its own: a particle toy while its effect
// lives (without one it shows nothing), any other moody toy while it plays
// a clip or a shake.
bool IsToyMoving(ToyBase* pToy)
{
    // A suspended toy counts as still whatever its clip is doing. The type test also guards the
    // static_cast below.
    if (!pToy->IsType(kToyType_Moody) || pToy->IsSuspended())
        return false;
    ToyMoody* pMoody = static_cast<ToyMoody*>(pToy);
    if (ToyParticle* pParticle = dynamic_cast<ToyParticle*>(pMoody))
        return pParticle->IsVisible();
    return !pMoody->IsIdle();
}

bool AreToysStill()
{
    ToyMan* pToys = ToyMan::GetInstance();
    if (!pToys)
        return true;
    for (uint32_t i = 0; i < ToyMan::kMaxToys; ++i)
        if (ToyBase* pToy = pToys->GetToy(i, true); pToy && IsToyMoving(pToy))
            return false;
    return true;
}

// Hashes cannot be turned back into names, so the known screen names are hashed one by one until
// one matches; "?" stands for a screen not in that list.
const char* ScreenName(uint32_t uHash)
{
    uint32_t uCount = 0;
    const char* const* ppszNames = FeGetScreenNames(&uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        if (Gui::Hash(ppszNames[i]).Value() == uHash)
            return ppszNames[i];
    return "?";
}

XOpenGLRenderManager* RenderManager()
{
    GameApp* pApp = GameApp::Get();
    // The cast gives null for any other kind of render manager, and the frame counts are then
    // logged as 0.
    return pApp ? dynamic_cast<XOpenGLRenderManager*>(pApp->GetRenderManager()) : nullptr;
}

uint32_t FramesPresented()
{
    const XOpenGLRenderManager* pManager = RenderManager();
    return pManager ? pManager->GetFramesPresented() : 0;
}

uint32_t FramesOverKeptScene()
{
    const XOpenGLRenderManager* pManager = RenderManager();
    return pManager ? pManager->GetFramesWithSceneHeld() : 0;
}
} // namespace

bool FeIsTitleArriving()
{
    const ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance();
    return pTitle && (pTitle->GetCameraMove() == ScreenTitleHandler::kCamera_Approach || pTitle->GetLogoStep() == 6);
}

bool FeIsViewStillButToys()
{
    // A front end that is not active is never still, even though nothing in it moves.
    return FeIsActive() && !FeIsTransitioning() && !FeIsAnimating() && !FeIsFading() && !FeIsForegroundUpdating() &&
           !FeIsBackgroundUpdating() && !FeIsTitleArriving();
}

bool FeIsViewStill()
{
    // The toys come last, so they are walked only once everything else is at rest.
    return FeIsViewStillButToys() && AreToysStill();
}

void FeNoteViewState()
{
    const uint32_t uTop = FeGetTopScreenName().Value();
    // With no screen on top the notes stay as they are: if the same screen then comes back, it is
    // not logged a second time.
    if (Gui::Hash::IsEmptyValue(uTop))
        return;
    XEventLogStream* pStream = Frontend::QorGetInfoStream();
    if (uTop != g_uNotedScreen)
    {
        g_uNotedScreen = uTop;
        g_bNotedStill = false;
        if (pStream)
            pStream->Printf("Front end: screen \"%s\" on top, %u frames presented\n", ScreenName(uTop),
                            FramesPresented());
    }
    // Once noted still, a screen stays noted until another one is on top or the state is reset,
    // even if it moves again. The notes advance without a log stream too. A screen that is still
    // when first seen gets both lines in one call.
    if (g_bNotedStill || !FeIsViewStill())
        return;
    g_bNotedStill = true;
    if (pStream)
        pStream->Printf("Front end: screen \"%s\" is up and still, %u frames presented, %u over a kept scene\n",
                        ScreenName(uTop), FramesPresented(), FramesOverKeptScene());
}

void FeResetViewState()
{
    g_uNotedScreen = 0;
    g_bNotedStill = false;
}

void FeNoteViewLeft()
{
    if (XEventLogStream* pStream = Frontend::QorGetInfoStream())
        pStream->Printf("Front end: left, %u frames presented, %u over a kept scene\n", FramesPresented(),
                        FramesOverKeptScene());
}
