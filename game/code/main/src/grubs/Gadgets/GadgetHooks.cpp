#include "grubs/Gadgets/GadgetHooks.h"

#include "grubs/Director/DirectorService.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Match/TeamLogic.h"

#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"

namespace
{
GadgetHooks g_DefaultHooks;
GadgetHooks* g_pHooks = &g_DefaultHooks;
} // namespace

GadgetHooks* SetGadgetHooks(GadgetHooks* pHooks)
{
    GadgetHooks* pOld = g_pHooks == &g_DefaultHooks ? nullptr : g_pHooks;
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
    return pOld;
}

GadgetHooks& GetGadgetHooks() { return *g_pHooks; }

bool IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan && pTaskMan->GetHooks() && pTaskMan->GetHooks()->IsSimulatingShot();
}

uint32_t GetGadgetTime()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    if (!pTaskMan)
        return 0;
    return pTaskMan->GetTime();
}

// A gadget's scene is its user's, the grub whose turn it is.
void GadgetHooks::PlayScene(const char* pszScene, int32_t)
{
    DirectorService::PlayForActiveGrub(pszScene);
}

int32_t GadgetHooks::GetGrubTeam(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubTeam(GrubIdent) : -1;
}

int32_t GadgetHooks::GetGrubSlot(int32_t GrubIdent)
{
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    return pTeams && GrubIdent >= 0 ? pTeams->GetGrubSlot(GrubIdent) : -1;
}

void GadgetHooks::SetPendingSpeech(int32_t, const char* pszDeploy, const char* pszNoDamage)
{
    GrubGroupMan* pSpeech = GrubGroupMan::GetInstance();
    if (!pSpeech)
        return;
    pSpeech->SetGadgetWords(pszDeploy, pszNoDamage);
    // The words are set as the gadget fires: the swaps before it are done.
    pSpeech->ResetWeaponSwaps();
}

void GadgetHooks::GrubSays(int32_t GrubIdent, const char* pszLine)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->SayLine(GrubIdent, pszLine);
}
