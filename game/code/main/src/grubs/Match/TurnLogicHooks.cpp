/*
 * Gives the turn logic one access point for each neighbouring subsystem: a getter that answers the
 * installed object, or a built-in default when none is installed. The pointers are shared by the
 * whole program and looked up on each call, so a newly installed object is used from the next
 * getter call on. The defaults of the director interface are not empty: they pass scenes on to
 * DirectorService and speech to GrubGroupMan, and the speech calls do nothing while that manager
 * does not exist.
 */
#include "grubs/Match/TurnLogicHooks.h"

#include "grubs/Director/DirectorService.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/framework/SeamAudit.h"

// Expands to a default object, a pointer that starts null, and the Set and Get functions for one
// interface. The pointer is borrowed: nothing here deletes it, so whoever installs an object must
// put the old one back before destroying it.
#define QOR_TURN_SEAM(Type)                                                                                        \
    namespace                                                                                                      \
    {                                                                                                              \
    Type g_Default##Type;                                                                                          \
    Type* g_p##Type = nullptr;                                                                                     \
    }                                                                                                              \
    Type* Set##Type(Type* p)                                                                                       \
    {                                                                                                              \
        Type* pOld = g_p##Type;                                                                                    \
        g_p##Type = p;                                                                                             \
        return pOld;                                                                                               \
    }                                                                                                              \
    Type& Get##Type() { return g_p##Type ? *g_p##Type : g_Default##Type; }                                       \
    QOR_SEAM(#Type, g_p##Type != nullptr)

QOR_TURN_SEAM(TurnGrubServices)
QOR_TURN_SEAM(TurnHudHooks)
QOR_TURN_SEAM(TurnAiHooks)
QOR_TURN_SEAM(TurnDirectorHooks)
QOR_TURN_SEAM(TurnWorldHooks)
QOR_TURN_SEAM(TurnOnlineHooks)
QOR_TURN_SEAM(TurnGadgetHooks)

#undef QOR_TURN_SEAM

// The turn flow asks for scenes of the current grub only ("StartTurn",
// "Idle", "Bored"): the director's actor of the grub whose turn it is.
void TurnDirectorHooks::PlayScene(const char* pszScene, uint32_t)
{
    DirectorService::PlayForActiveGrub(pszScene);
}

void TurnDirectorHooks::SkipScenes()
{
    DirectorService::SkipPlayingCutscenes();
}

void TurnDirectorHooks::Speak(uint32_t uGrub, const char* pszLine)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->SayLine(static_cast<int32_t>(uGrub), pszLine);
}

// The grub index is not used by this default, so a missing current grub passed as ~0u does no harm
// here.
void TurnDirectorHooks::ReactToDamage(uint32_t)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->OnTurnDamageDone();
}

void TurnDirectorHooks::TurnBegins()
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->ResetTurn();
}
